/*
 * Runs a numbered maintenance function from a utility library on a worker thread, with a named
 * semaphore letting one call per printer run at a time. StartUtyCall takes the count, splits the
 * command into library and id, stores both in the object and starts the thread. UtyCallMain reads
 * them back, loads the library, finds the function through the table and gives the count back at
 * its end. The members the worker reads are therefore written only while the count is held, and
 * the destructor joins the thread before they go.
 */
#include "CUtyCall.h"

#include <cwchar>

#include "CDatReader.h"
#include "DriverPaths.h"
#include "CModuleOwner.h"
#include "CSemaphoreHold.h"
#include "TrayDefs.h"

namespace {

struct UtilityFunction {
    int iId;
    LPCSTR pszName;
    BOOL bCalled;
};

// An entry with bCalled FALSE still yields its name from FunctionName, but UtyCallMain does not
// invoke it.
const UtilityFunction kUtilityTable[] = {
    {1, "UtPrintNozzleTestPatternW", TRUE},
    {2, "UtCleanHeadW", TRUE},
    {3, "UtAlignGapW", TRUE},
    {4, "WndInkReplacementW", FALSE},
    {5, "UtInkReplacementW", FALSE},
    {6, "UtSetupW", FALSE},
    {7, "UtAbsInkRepW", FALSE},
    {8, "UtSetupfromKlvW", FALSE},
    {9, "UtAlignCutterW", FALSE},
    {10, "UtCleanCutterW", FALSE},
    {11, "UtAutoCleanHeadW", TRUE},
    {12, "UtSetupAutoCleanHeadW", FALSE},
    {13, "WndMaintenanceTankReplacementW", FALSE},
};

using PFN_UtilityCall = int(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR);

}  // namespace

CUtyCall::~CUtyCall() {
    // A running call keeps the object it reads: wait for it.
    m_thread.Join();
}

LPCSTR CUtyCall::FunctionName(int iId, BOOL* pbCalled) {
    for (const UtilityFunction& f : kUtilityTable) {
        if (f.iId != iId) continue;
        if (pbCalled) *pbCalled = f.bCalled;
        return f.pszName;
    }
    if (pbCalled) *pbCalled = FALSE;
    return nullptr;
}

std::wstring CUtyCall::SemaphoreName(LPCWSTR lpszPrinter) {
    // A backslash separates namespaces in a kernel object name, so "\\srv\Ink" becomes "KLV3
    // UtyCall //srv/Ink".
    std::wstring name = L"KLV3 UtyCall " + std::wstring(lpszPrinter ? lpszPrinter : L"");
    for (wchar_t& c : name) {
        if (c == L'\\') c = L'/';
    }
    return name;
}

BOOL CUtyCall::IsUtyCallMenu(LPCWSTR lpszDriver, LPCWSTR lpszPrinter, LPCWSTR lpszModel, LPCWSTR lpszCommand) {
    if (!lpszDriver || !*lpszDriver || !lpszPrinter || !*lpszPrinter || !lpszModel || !*lpszModel || !lpszCommand ||
        !*lpszCommand)
        return FALSE;
    const CWStr profile = GetDriverDefinition(L"Profile", lpszDriver, lpszPrinter);
    if (profile.IsEmpty() || profile.GetLength() >= MAX_PATH) return FALSE;
    WCHAR szUtility[MAX_PATH] = {};
    GetPrivateProfileStringW(lpszModel, L"UTILITY", L"", szUtility, MAX_PATH, profile);
    // The first test is needed because wcsstr finds an empty string in any command: a model
    // without UTILITY would match every item.
    return szUtility[0] && wcsstr(lpszCommand, szUtility) != nullptr;
}

void CUtyCall::StartUtyCall(LPCWSTR lpszPrinter, LPCWSTR lpszCommand) {
    if (!m_semaphore.IsValid()) {
        m_semaphore.Reset(CreateSemaphoreW(nullptr, 1, 1, SemaphoreName(lpszPrinter).c_str()));
        if (!m_semaphore.IsValid()) return;
    }
    // With a wait of 0 a second choice of the item is dropped at once instead of blocking the
    // menu's thread.
    CSemaphoreHold hold(m_semaphore.Get(), 0);
    if (!hold.IsHeld()) return;  // a call runs
    const std::wstring command = lpszCommand ? lpszCommand : L"";
    const size_t at = command.find(L" /U");
    m_szPrinter = lpszPrinter ? lpszPrinter : L"";
    if (at == std::wstring::npos || at >= MAX_PATH || m_szPrinter.size() >= MAX_PATH) return;
    m_szLibrary = command.substr(0, at);
    // For "ut.dll /U2" the library is "ut.dll" and the number starts 3 characters after the blank,
    // giving 2. Without digits the id is 0, which the table lacks, so nothing is called.
    m_iId = static_cast<int>(wcstol(command.c_str() + at + 3, nullptr, 10));
    m_thread.Join();  // the last one has released
    // The worker gives the count back when its call ends.
    if (m_thread.Start(UtyCallMain, this)) hold.Detach();
}

void CUtyCall::UtyCallMain(void* pArg) {
    CUtyCall& call = *static_cast<CUtyCall*>(pArg);
    // Given back after the library is freed.
    const CSemaphoreHold hold = CSemaphoreHold::Adopt(call.m_semaphore.Get());
    const CModuleOwner library(call.m_szLibrary.c_str());
    BOOL bCalled = FALSE;
    LPCSTR pszName = FunctionName(call.m_iId, &bCalled);
    auto pfn = pszName ? library.Proc<PFN_UtilityCall>(pszName) : nullptr;
    if (pfn && bCalled)
        pfn(call.m_szPrinter.c_str(), call.m_szArg3.c_str(), call.m_szArg1.c_str(), call.m_szArg2.c_str());
}

void CUtyCall::CheckUtyCall() {
    // Without a semaphore this object has started no call, so there is nothing to wait for.
    if (!m_semaphore.IsValid()) return;
    // Given back at once: a semaphore has no owner, and a count taken by an ending process
    // would keep every later call of the printer waiting.
    { const CSemaphoreHold hold(m_semaphore.Get(), INFINITE); }
    m_thread.Join();
}
