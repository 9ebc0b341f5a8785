// Stand-in of a printer driver's configuration library. DrvDocumentPropertySheets answers the
// spooler's document-properties calls: the size of its settings record (the public DEVMODEW and
// its private bytes, whose last one is 0x5A) and the record itself (the input settings
// carried over, else defaults), refusing an output record known to be smaller; for
// a prompt it adds one empty page to the common property sheet, and that page presses the
// sheet's OK or Cancel as the environment of the calling process scripts:
//   KLV_DRVCFG_PRIVATE the number of private bytes (32), as a newer driver has more
//   KLV_DRVCFG_ANSWER  "OK" (default) or "CANCEL"; OK sets dmCopies to KLV_DRVCFG_COPIES (7)
//   KLV_DRVCFG_HOLD    "1": the page signals the event "KLV_DRVCFG_PROMPTING" and waits (at
//                      most 20 s) for the event "KLV_DRVCFG_RELEASE", as an open sheet would
//   KLV_DRVCFG_LOG     a file that gets one line per call: "size", "fill", "output too small" or
//                      "prompt <answer>"
#include <windows.h>
#include <prsht.h>

#include <cstring>
#include <string>

namespace {

constexpr WORD kDefaultPrivateBytes = 32;
constexpr BYTE kPrivateMark = 0x5A;

// The request record of a document-properties call.
struct DocumentPropertyHeader {
    WORD cbSize;
    WORD wReserved;
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
    DEVMODEW* pdmIn;
    DEVMODEW* pdmOut;
    DWORD cbOut;
    DWORD fMode;
};

std::wstring Env(const wchar_t* name) {
    wchar_t value[MAX_PATH] = {};
    DWORD n = GetEnvironmentVariableW(name, value, MAX_PATH);
    return n && n < MAX_PATH ? value : L"";
}

void Log(const std::string& line) {
    std::wstring path = Env(L"KLV_DRVCFG_LOG");
    if (path.empty()) return;
    HANDLE h = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(h);
}

WORD PrivateBytes() {
    const std::wstring bytes = Env(L"KLV_DRVCFG_PRIVATE");
    const int n = bytes.empty() ? kDefaultPrivateBytes : _wtoi(bytes.c_str());
    return static_cast<WORD>(n > 0 && n <= static_cast<int>(0xFFFF - sizeof(DEVMODEW)) ? n : kDefaultPrivateBytes);
}

DWORD RecordSize() { return sizeof(DEVMODEW) + PrivateBytes(); }

// Whether the caller's output record can hold the record: the size the caller gives, else, for
// an output record that is the input record, that record's own size; nothing else tells.
bool OutputFits(const DocumentPropertyHeader* pHeader) {
    DWORD cbOut = pHeader->cbOut;
    if (cbOut == 0 && pHeader->pdmOut == pHeader->pdmIn && pHeader->pdmIn)
        cbOut = static_cast<DWORD>(pHeader->pdmIn->dmSize) + pHeader->pdmIn->dmDriverExtra;
    return cbOut == 0 || cbOut >= RecordSize();
}

void FillDefaults(DEVMODEW* pdm, LPCWSTR lpszPrinter) {
    std::memset(pdm, 0, RecordSize());
    if (lpszPrinter) lstrcpynW(pdm->dmDeviceName, lpszPrinter, CCHDEVICENAME);
    pdm->dmSpecVersion = DM_SPECVERSION;
    pdm->dmSize = sizeof(DEVMODEW);
    pdm->dmDriverExtra = PrivateBytes();
    pdm->dmFields = DM_ORIENTATION | DM_COPIES;
    pdm->dmOrientation = DMORIENT_PORTRAIT;
    pdm->dmCopies = 1;
}

// The input settings over the defaults, as far as both records reach.
void Fill(DocumentPropertyHeader* pHeader) {
    FillDefaults(pHeader->pdmOut, pHeader->pszPrinterName);
    const DEVMODEW* pIn = pHeader->pdmIn;
    if (pIn && pIn->dmSize >= offsetof(DEVMODEW, dmCopies) + sizeof(short)) {
        const DWORD cbIn = static_cast<DWORD>(pIn->dmSize) + pIn->dmDriverExtra;
        std::memcpy(pHeader->pdmOut, pIn, cbIn < RecordSize() ? cbIn : RecordSize());
        pHeader->pdmOut->dmSize = sizeof(DEVMODEW);
        pHeader->pdmOut->dmDriverExtra = PrivateBytes();
    }
    reinterpret_cast<BYTE*>(pHeader->pdmOut)[RecordSize() - 1] = kPrivateMark;
}

// The user's answer to the sheet: waits first while a test holds the sheet open.
bool Answer() {
    if (Env(L"KLV_DRVCFG_HOLD") == L"1") {
        HANDLE hPrompting = CreateEventW(nullptr, TRUE, FALSE, L"KLV_DRVCFG_PROMPTING");
        HANDLE hRelease = CreateEventW(nullptr, TRUE, FALSE, L"KLV_DRVCFG_RELEASE");
        if (hPrompting) SetEvent(hPrompting);
        if (hRelease) WaitForSingleObject(hRelease, 20000);
        if (hRelease) CloseHandle(hRelease);
        if (hPrompting) CloseHandle(hPrompting);
    }
    const bool bOk = Env(L"KLV_DRVCFG_ANSWER") != L"CANCEL";
    Log(bOk ? "prompt OK" : "prompt CANCEL");
    return bOk;
}

void ApplyChoice(DEVMODEW* pdmOut) {
    std::wstring copies = Env(L"KLV_DRVCFG_COPIES");
    pdmOut->dmCopies = static_cast<short>(copies.empty() ? 7 : _wtoi(copies.c_str()));
}

// The property-sheet call record (the parts used here) and the sheet's callback.
using ComPropSheetFn = LONG_PTR(CALLBACK*)(HANDLE, UINT, LPARAM, LPARAM);
struct PropSheetUiInfo {
    WORD cbSize;
    WORD wVersion;
    WORD wFlags;
    WORD wReason;
    HANDLE hComPropSheet;
    ComPropSheetFn pfnComPropSheet;
    LPARAM lParamInit;
    ULONG_PTR UserData;
    ULONG_PTR Result;
};
struct SetResultInfo {
    WORD cbSize;
    WORD wReserved;
    HANDLE hSetResult;
    LRESULT Result;
};
constexpr WORD REASON_INIT = 0;
constexpr WORD REASON_SET_RESULT = 3;
constexpr UINT ADD_PROPSHEETPAGEW = 1;
constexpr ULONG_PTR RESULT_CANCEL = 0;
constexpr ULONG_PTR RESULT_OK = 1;

// An empty page; it presses the sheet's OK or Cancel as the script says.
struct alignas(4) PageTemplate {
    DLGTEMPLATE dlg;
    WORD wMenu, wClass, wTitle;
};
const PageTemplate kPage{{WS_CHILD | DS_CONTROL, 0, 0, 0, 0, 120, 60}, 0, 0, 0};

INT_PTR CALLBACK PageProc(HWND hPage, UINT uMsg, WPARAM, LPARAM lParam) {
    if (uMsg == WM_INITDIALOG) {
        auto* pPage = reinterpret_cast<PROPSHEETPAGEW*>(lParam);
        auto* pHeader = reinterpret_cast<DocumentPropertyHeader*>(pPage->lParam);
        const bool bOk = Answer();
        if (bOk) ApplyChoice(pHeader->pdmOut);
        PostMessageW(GetParent(hPage), PSM_PRESSBUTTON, bOk ? PSBTN_OK : PSBTN_CANCEL, 0);
        return TRUE;
    }
    return FALSE;
}

LONG SheetCall(PropSheetUiInfo* pInfo, LPARAM lParam) {
    if (pInfo->wReason == REASON_INIT) {
        auto* pHeader = reinterpret_cast<DocumentPropertyHeader*>(pInfo->lParamInit);
        if (!pHeader || !pHeader->pdmOut) return -1;
        if (!OutputFits(pHeader)) {
            Log("output too small");
            return -1;
        }
        Log("fill");
        Fill(pHeader);
        static HMODULE hSelf = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&kPage), &hSelf);
        PROPSHEETPAGEW page{};
        page.dwSize = sizeof page;
        page.dwFlags = PSP_DLGINDIRECT;
        page.hInstance = hSelf;
        page.pResource = &kPage.dlg;
        page.pfnDlgProc = PageProc;
        page.lParam = reinterpret_cast<LPARAM>(pHeader);
        pInfo->Result = RESULT_CANCEL;
        return pInfo->pfnComPropSheet(pInfo->hComPropSheet, ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&page), 0) > 0
                   ? 1
                   : -1;
    }
    if (pInfo->wReason == REASON_SET_RESULT && lParam)
        pInfo->Result = reinterpret_cast<const SetResultInfo*>(lParam)->Result;
    return 1;
}

}  // namespace

extern "C" {

LONG WINAPI DrvDocumentPropertySheets(void* pPSUIInfo, LPARAM lParam) {
    if (pPSUIInfo) return SheetCall(static_cast<PropSheetUiInfo*>(pPSUIInfo), lParam);
    auto* pHeader = reinterpret_cast<DocumentPropertyHeader*>(lParam);
    if (!pHeader) return -1;
    if (pHeader->fMode == 0 || !pHeader->pdmOut) {
        Log("size");
        return static_cast<LONG>(RecordSize());
    }
    // The spooler may give no output size: the record is then as large as answered above.
    if (!OutputFits(pHeader)) {
        Log("output too small");
        return -1;
    }
    Log("fill");
    Fill(pHeader);
    return IDOK;
}

DWORD WINAPI DrvDeviceCapabilities(HANDLE, LPWSTR, WORD, void*, DEVMODEW*) { return static_cast<DWORD>(-1); }

}  // extern "C"
