/*
 * Checks a printer's cartridges through a modal wait dialog and packs the outcome into the
 * caller's code and buffer. ProcMain first validates its arguments, turns on registry redirection,
 * fills pBaseInfo and lends out the resource libraries, and only then runs the dialog. WriteAnswer
 * is reached only if the dialog reports no error. Scope objects undo the redirection and the
 * lending on return, wherever the check stops.
 */
#include "CCheckGenuineCartridge.h"

#include <cstring>

#include "CGetPrinterStatus.h"
#include "CModuleOwner.h"
#include "CTraceLog.h"
#include "CWrenlyWaitDlg.h"
#include "DriverRegistrySwitch.h"
#include "ModuleState.h"
#include "MonitorTargetKey.h"

namespace {

// Frees the resource and bitmap libraries lent for the check and puts the defaults back.
class LentResources {
public:
    LentResources() = default;
    ~LentResources() {
        // Runs before the members are destroyed, so the defaults are back in place before the lent
        // libraries are freed.
        if (m_resource.IsLoaded() || m_bitmap.IsLoaded()) RestoreResourceModules();
    }
    LentResources(const LentResources&) = delete;
    LentResources& operator=(const LentResources&) = delete;

    BOOL Load(LPCWSTR lpszResource, LPCWSTR lpszBitmap) {
        m_resource = CModuleOwner(lpszResource);
        m_bitmap = CModuleOwner(lpszBitmap);
        // Both libraries are needed: one alone is not lent, and the destructor frees it.
        if (!m_resource.IsLoaded() || !m_bitmap.IsLoaded()) return FALSE;
        LendResourceModules(m_resource.Get(), m_bitmap.Get());
        return TRUE;
    }

private:
    // Declared in this order so that the bitmap library is freed first.
    CModuleOwner m_resource;
    CModuleOwner m_bitmap;
};

// Switches the redirection of local-machine reads off at the end of the check.
struct RedirectionScope {
    ~RedirectionScope() { DisableDriverRegistry(); }
};

// The code holds the answer in its high half and the error flag in bit 0: answer 2 with a bad
// cartridge gives 0x0000000200000001. The buffer takes 4 bytes of count, 8 of address and 48 of
// entries, 60 in all.
void WriteAnswer(const CWrenlyWaitDlg& dlg, ULONGLONG* pCode, BYTE* pBuffer) {
    CTraceLog log(L"CCheckGenuineCartridge::WriteAnswer");
    *pCode = (static_cast<ULONGLONG>(static_cast<DWORD>(dlg.GetAnswer())) << 32) | (dlg.AnyError() ? 1 : 0);
    const DWORD dwCount = kCartridgeSlots;
    // Widened to 64 bits so that the layout is the same in 32-bit and 64-bit builds. It points
    // into the caller's own buffer, so a copy of the buffer still refers to the original.
    const ULONGLONG ullFirst = reinterpret_cast<ULONG_PTR>(pBuffer + 12);
    // memcpy is used because the fields at offsets 4 and 12 need not be aligned for their types.
    memcpy(pBuffer, &dwCount, 4);
    memcpy(pBuffer + 4, &ullFirst, 8);
    memcpy(pBuffer + 12, dlg.GetEntries().data(), sizeof(GenuineCheckEntry) * kCartridgeSlots);
    for (int i = 0; i < kCartridgeSlots; ++i) {
        const GenuineCheckEntry& entry = dlg.GetEntries()[i];
        log.Print(L"Result idx : %d, m1 = %#x, m2 = %#x, LogoError = %s\n", i, entry.m1, entry.m2,
                  entry.dwLogoError ? L"TRUE" : L"FALSE");
    }
}

}  // namespace

int CCheckGenuineCartridge::ProcMain(LPCWSTR lpszPrinter, ULONGLONG* pCode, BYTE* pBuffer, DWORD* pdwSize, BOOL bShow) {
    CTraceLog log(L"CCheckGenuineCartridge::ProcMain");
    if (!lpszPrinter || !*lpszPrinter) {
        log.Print(L"Error lpFriendlyName\n");
        return GENUINE_ERR_NO_PRINTER;
    }
    if (!pdwSize) {
        log.Print(L"Error lpDetailSize\n");
        return GENUINE_ERR_NO_SIZE;
    }
    if (EnableDriverRegistry(DRIVER_REGISTRY_BY_PRINTER, lpszPrinter) == -1) return -1;
    // Created only after the redirection is on, so the failure return above does not switch it
    // off.
    RedirectionScope redirection;
    CWrenlyWaitDlg dlg(bShow);
    // A caller can pass a size of 0 to learn the needed one: it gets -62 and 60. A null pCode or
    // pBuffer is answered in the same way.
    if (*pdwSize < kGenuineCheckResultSize || !pCode || !pBuffer) {
        log.Print(L"Error DRAK_ERR_BUFFSIZE\n");
        *pdwSize = kGenuineCheckResultSize;
        return GENUINE_ERR_BUFFER_SIZE;
    }
    wchar_t szDriver[MAX_PATH] = {};
    wchar_t szPort[MAX_PATH] = {};
    if (!GetPrinterDriverAndPort(lpszPrinter, szDriver, szPort)) {
        // A driver name already filled in shows that the lookup failed at a later point.
        return szDriver[0] ? GENUINE_ERR_PRINTER_INFO : GENUINE_ERR_NO_DRIVER;
    }
    CurrentDriverKey() = CWStr(L"software\\Zorva\\KLV3\\Driver\\") + szDriver;
    CWStr strModel;
    if (!GetDriverModelID(lpszPrinter, szDriver, strModel) || strModel.IsEmpty()) return GENUINE_ERR_NO_MODEL;
    pBaseInfo->SetPrinterInformation(lpszPrinter, szDriver, szPort, strModel, nullptr, nullptr, nullptr);
    if (pBaseInfo->ResourceName.IsEmpty() || pBaseInfo->BmpResName.IsEmpty()) return GENUINE_ERR_RESOURCES;
    const int iModel = CheckModelID(lpszPrinter, strModel);
    if (iModel < 0) {
        log.Print(L"CheckModelID : %d\n", iModel);
        return iModel;
    }
    // Declared after dlg, so it is destroyed first; the libraries stay loaded for the whole of
    // DoModal.
    LentResources resources;
    if (!resources.Load(pBaseInfo->ResourceName, pBaseInfo->BmpResName)) return GENUINE_ERR_RESOURCES;
    dlg.DoModal(lpszPrinter);
    if (dlg.GetError() != 0) {
        if (dlg.GetError() == GENUINE_ERR_STATUS) log.Print(L"Error DrakStatusCheck : %d\n", dlg.GetError());
        if (dlg.GetError() == GENUINE_ERR_CHIPS) log.Print(L"Error DrakIIStatusCheck : %d\n", dlg.GetError());
        return dlg.GetError();
    }
    WriteAnswer(dlg, pCode, pBuffer);
    return 0;
}
