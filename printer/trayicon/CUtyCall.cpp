#include "CUtyCall.h"

#include <cwchar>
#include <memory>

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
    // A call still running owns what it reads and goes on without this object.
    m_thread.Detach();
}

// What one call needs, owned by its thread: a call that outlives the wait at the window's
// end must not read the ended window's object.
struct CUtyCall::Job {
    std::wstring printer, arg1, arg2, arg3, library;
    int iId = 0;
    CScopedHandle semaphore;  // a handle of its own; its count is given back when the call ends
};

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
    return szUtility[0] && wcsstr(lpszCommand, szUtility) != nullptr;
}

void CUtyCall::StartUtyCall(LPCWSTR lpszDriver, LPCWSTR lpszPrinter, LPCWSTR lpszModel, LPCWSTR lpszCommand) {
    if (!m_semaphore.IsValid()) {
        m_semaphore.Reset(CreateSemaphoreW(nullptr, 1, 1, SemaphoreName(lpszPrinter).c_str()));
        if (!m_semaphore.IsValid()) return;
    }
    CSemaphoreHold hold(m_semaphore.Get(), 0);
    if (!hold.IsHeld()) return;  // a call runs
    const std::wstring command = lpszCommand ? lpszCommand : L"";
    const size_t at = command.find(L" /U");
    m_szPrinter = lpszPrinter ? lpszPrinter : L"";
    if (at == std::wstring::npos || at >= MAX_PATH || m_szPrinter.size() >= MAX_PATH) return;
    m_szLibrary = command.substr(0, at);
    const CWStr library = ResolveDriverFilePath(m_szLibrary.c_str(), lpszDriver, lpszModel, lpszPrinter);
    if (!library.IsEmpty()) m_szLibrary = library;
    m_iId = static_cast<int>(wcstol(command.c_str() + at + 3, nullptr, 10));
    auto job = std::make_unique<Job>(Job{m_szPrinter, m_szArg1, m_szArg2, m_szArg3, m_szLibrary, m_iId, {}});
    HANDLE hSemaphore = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), m_semaphore.Get(), GetCurrentProcess(), &hSemaphore, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return;
    job->semaphore.Reset(hSemaphore);
    m_thread.Detach();  // a call that outlived an earlier wait runs on by itself
    if (!m_thread.Start(UtyCallMain, job.get())) return;
    // The worker owns the job and gives the count back when its call ends.
    job.release();
    hold.Detach();
}

void CUtyCall::UtyCallMain(void* pArg) {
    const std::unique_ptr<Job> job(static_cast<Job*>(pArg));
    // Given back after the library is freed.
    const CSemaphoreHold hold = CSemaphoreHold::Adopt(job->semaphore.Get());
    const CModuleOwner library = LoadLibraryTraced(job->library.c_str());
    BOOL bCalled = FALSE;
    LPCSTR pszName = FunctionName(job->iId, &bCalled);
    auto pfn = pszName ? library.Proc<PFN_UtilityCall>(pszName) : nullptr;
    if (pfn && bCalled) pfn(job->printer.c_str(), job->arg3.c_str(), job->arg1.c_str(), job->arg2.c_str());
}

void CUtyCall::CheckUtyCall(DWORD dwTimeoutMs) {
    if (!m_semaphore.IsValid()) return;
    const DWORD dwStart = GetTickCount();
    // Given back at once: a semaphore has no owner, and a count taken by an ending process
    // would keep every later call of the printer waiting.
    { const CSemaphoreHold hold(m_semaphore.Get(), dwTimeoutMs); }
    const DWORD dwSpent = GetTickCount() - dwStart;
    m_thread.Join(dwSpent < dwTimeoutMs ? dwTimeoutMs - dwSpent : 0);
}
