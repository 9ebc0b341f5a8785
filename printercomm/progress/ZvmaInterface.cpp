/*
 * Carries each job-progress operation either to a library in this process, called by ordinal, or
 * to a service over RPC on a named pipe. ZVMA_Load chooses the form and records it in the
 * context's mode, by which the later operations pick their branch. A run goes load, open, job
 * calls, close, free; the context's destructor makes up for a remote close or a free that did not
 * happen. Remote exceptions, missing exports and cancelled calls come back as 0, so a caller
 * cannot tell them apart from a plain 0 result.
 */
#include "ZvmaInterface.h"
#include "CModuleOwner.h"
#include "CRpcBinding.h"
#include "CTraceLog.h"
#include "SehGuard.h"
#include "SystemHelpers.h"
#include "ZvmaRemote.h"
#include <atomic>
#include <cstdlib>
#include <cwchar>
#include <new>
#include <strsafe.h>

namespace {

// Sent in place of data whose size the remote form does not know.
const BYTE kDummyData[] = {'Z', 'V', 'M', 'A', '_', 'D', 'U', 'M', 'M', 'Y', '_', 'D', 'A', 'T', 'A'};

// Answers ZVMA_Load's questions as long as no other probe has been set.
const ZvmaSpoolerProbe kSpoolerProbe = {IsEmfJob, IsServerDespooling};
// The spooler queries of the loader; null: the real spooler's.
constinit std::atomic<const ZvmaSpoolerProbe*> s_pSpoolerProbe{nullptr};

// Gives the address of the stored handle, not its value, so that a remote procedure can change it
// in place.
ZVMA_RPC_CONTEXT* RpcContext(ZvmaContext* pCtx) { return reinterpret_cast<ZVMA_RPC_CONTEXT*>(&pCtx->hRpcContext); }

// Whether the context's calls were cancelled (its worker's stop).
bool IsCancelled(const ZvmaContext* pCtx) { return pCtx->pCancel && pCtx->pCancel->IsCancelled(); }

// Runs one remote procedure; any exception raised during the call (the server unreachable,
// the pipe broken, a fault returned, the call cancelled) gives 0, and so does a cancelled
// context without a call.
template <class Fn>
LONG_PTR RemoteCall(const ZvmaContext* pCtx, Fn&& fn) {
    if (IsCancelled(pCtx)) return 0;
    LONG_PTR lResult = 0;
    if (!SehTry([&] { lResult = static_cast<LONG_PTR>(fn()); })) return 0;
    return lResult;
}

// Calls the library's export or the remote procedure by the context's mode; 0 when the
// context was never loaded or its calls were cancelled.
template <class LibraryCall, class RemoteProc>
LONG Dispatch(const ZvmaContext* pCtx, LibraryCall&& library, RemoteProc&& remote) {
    if (!pCtx) return 0;
    switch (pCtx->lMode) {
    // The cancel is looked at only before the call: a library call that has begun runs to its end.
    case ZVMA_MODE_LIBRARY: return IsCancelled(pCtx) ? 0 : static_cast<LONG>(library());
    case ZVMA_MODE_REMOTE: return static_cast<LONG>(RemoteCall(pCtx, remote));
    default: return 0;
    }
}

// Looks an export of the loaded library up by ordinal.
template <class Fn>
Fn LibraryExport(const ZvmaContext* pCtx, WORD wOrdinal) {
    // The ordinal travels in the low word of the name pointer. The result is null when the library
    // lacks the export, so each caller tests it before the call.
    return ProcAs<Fn>(GetProcAddress(reinterpret_cast<HMODULE>(pCtx->hInstance), MAKEINTRESOURCEA(wOrdinal)));
}

using PFN_HANDLE = LONG(WINAPI*)(INT_PTR);
using PFN_HANDLE_JOB = LONG(WINAPI*)(INT_PTR, LONG);

LONG CallHandleExport(const ZvmaContext* pCtx, WORD wOrdinal, INT_PTR hOpen) {
    auto pfn = LibraryExport<PFN_HANDLE>(pCtx, wOrdinal);
    return pfn ? pfn(hOpen) : 0;
}

LONG CallHandleJobExport(const ZvmaContext* pCtx, WORD wOrdinal, INT_PTR hOpen, LONG lJob) {
    auto pfn = LibraryExport<PFN_HANDLE_JOB>(pCtx, wOrdinal);
    return pfn ? pfn(hOpen, lJob) : 0;
}

// Bytes that the remote form sends for a job-information type.
DWORD RemoteSetSize(DWORD dwType) {
    // A result of 0 makes ZVMA_SetJobInfo send the placeholder: type 201 sends its 4 bytes, while
    // type 3 sends the 15 bytes of kDummyData.
    switch (dwType) {
    case ZVM_JOBINFO_PROGRESS: return 8;
    case ZVM_JOBINFO_TIME:
    case 200:
    case ZVM_JOBINFO_COMMAND:
    case ZVM_JOBINFO_DELREASON:
    case ZVM_JOBINFO_WAITFLAG: return 4;
    default: return 0;
    }
}

// Splits "\\server\printer" into the server name; FALSE when the name has no server part.
// A server name of MAX_PATH characters or more fails the whole load (*pbTooLong).
BOOL ServerOfPrinter(LPCWSTR lpszPrinter, WCHAR (&szServer)[MAX_PATH], BOOL* pbTooLong) {
    *pbTooLong = FALSE;
    if (lpszPrinter[0] != L'\\' || lpszPrinter[1] != L'\\') return FALSE;
    LPCWSTR lpszEnd = wcschr(lpszPrinter + 2, L'\\');
    // Both "\\srv", which has no third backslash, and a name with nothing between the second and
    // third count as having no server part.
    if (!lpszEnd || lpszEnd == lpszPrinter + 2) return FALSE;
    const size_t cchServer = static_cast<size_t>(lpszEnd - (lpszPrinter + 2));
    // One place is kept for the NUL, so 259 characters is the longest server name that fits.
    if (cchServer >= MAX_PATH) {
        *pbTooLong = TRUE;
        return FALSE;
    }
    wmemcpy(szServer, lpszPrinter + 2, cchServer);
    szServer[cchServer] = L'\0';
    return TRUE;
}

// The printer name without its "\\server\" part.
LPCWSTR LocalPrinterName(LPCWSTR lpszPrinter) {
    if (lpszPrinter[0] == L'\\' && lpszPrinter[1] == L'\\') {
        LPCWSTR lpszEnd = wcschr(lpszPrinter + 2, L'\\');
        // "\\srv\Laser" gives a pointer to "Laser" inside the caller's string, so the result lives
        // only as long as that string.
        if (lpszEnd) return lpszEnd + 1;
    }
    return lpszPrinter;
}

INT_PTR LoadRemote(ZvmaContext* pCtx, LPCWSTR lpszServer, LPCWSTR lpszLibrary, LPCWSTR lpszPrinter,
                   LPCWSTR lpszService) {
    CTraceLog trace(L"ZVMA_Load remote");
    pCtx->lMode = ZVMA_MODE_REMOTE;
    WCHAR szEndpoint[MAX_PATH];
    // A service name too long for the buffer fails the load instead of addressing a truncated pipe
    // name. The default name gives "\pipe\ZORVA_PM_RPCV2_01".
    if (FAILED(StringCchPrintfW(szEndpoint, ARRAYSIZE(szEndpoint), L"\\pipe\\%s",
                                lpszService && *lpszService ? lpszService : ZVMA_DEFAULT_SERVICE)))
        return 0;
    pCtx->pBinding.reset(new (std::nothrow) CRpcBinding);
    if (!pCtx->pBinding) return 0;
    if (!pCtx->pBinding->Bind(lpszServer, szEndpoint, lpszService)) {
        trace.Print(L"error Bind %u\n", GetLastError());
        return 0;
    }
    // Only the load takes the binding handle; the later procedures pass the context handle
    // instead. The binding still stays with the context until a successful free or the context's
    // end.
    RPC_BINDING_HANDLE hBinding = pCtx->pBinding->Handle();
    const LONG_PTR hInstance =
        RemoteCall(pCtx, [=] { return ZvmaRpcLoad(hBinding, RpcContext(pCtx), lpszPrinter, lpszLibrary); });
    pCtx->hInstance = hInstance;
    return hInstance;
}

INT_PTR LoadLibraryMode(ZvmaContext* pCtx, LPCWSTR lpszLibrary) {
    CTraceLog trace(L"ZVMA_Load library");
    WCHAR szPath[MAX_PATH];
    WCHAR szModule[MAX_PATH];
    const DWORD cchModule = GetModuleFileNameW(nullptr, szModule, ARRAYSIZE(szModule));
    // GetModuleFileNameW returns 0 on failure and the full buffer size when it cuts the path
    // short. In both cases no folder is taken from it and the library name is used as given.
    LPWSTR lpszSlash = cchModule && cchModule < ARRAYSIZE(szModule) ? wcsrchr(szModule, L'\\') : nullptr;
    HRESULT hr;
    if (lpszSlash) {
        // Cuts behind the last backslash, so "C:\App\run.exe" becomes "C:\App\" and the library is
        // looked for beside the program.
        lpszSlash[1] = L'\0';
        hr = StringCchPrintfW(szPath, ARRAYSIZE(szPath), L"%s%s", szModule, lpszLibrary);
    } else {
        hr = StringCchCopyW(szPath, ARRAYSIZE(szPath), lpszLibrary);
    }
    if (FAILED(hr)) return 0;
    pCtx->lMode = ZVMA_MODE_LIBRARY;
    pCtx->hInstance = reinterpret_cast<INT_PTR>(LoadLibrarySafely(szPath));
    trace.Print(L"LoadLibrary %s : %p\n", szPath, reinterpret_cast<void*>(pCtx->hInstance));
    return pCtx->hInstance;
}

}  // namespace

// Only the pointer is kept, so the probe must live until another one or null replaces it.
void ZVMA_SetSpoolerProbe(const ZvmaSpoolerProbe* pProbe) { s_pSpoolerProbe = pProbe; }

ZvmaContext::ZvmaContext() = default;

ZvmaContext::~ZvmaContext() {
    // The close comes first because it needs the service's state, which the free gives up. On a
    // cancelled remote context both return 0 without a call, and the client side is dropped below.
    // The binding is a member and so goes after this body.
    if (hOpen) ZVMA_Close(this, hOpen);
    if (hInstance) ZVMA_Free(this, hInstance);
    if (hRpcContext) {
        // The service is gone or refused the free: drop the client side of its state.
        SehTry([this] { RpcSsDestroyClientContext(&hRpcContext); });
        hRpcContext = nullptr;
    }
}

void ZvmaCallCancel::Cancel(HANDLE hWorkerThread) {
    // Set before the thread is cancelled, so that a worker whose call has just been broken off
    // finds the flag and starts no further call.
    m_bCancelled = TRUE;
    // No time for the service to acknowledge: the call ends at once.
    RpcCancelThreadEx(hWorkerThread, 0);
}

ZvmaContextOwner ZVMA_CreateContext(const ZvmaCallCancel* pCancel) {
    ZvmaContextOwner context(new (std::nothrow) ZvmaContext);
    // The context keeps only the pointer, so the cancel object must outlive it, including the
    // calls that its destructor makes.
    if (context) context->pCancel = pCancel;
    return context;
}

INT_PTR ZVMA_Load(ZvmaContext* pCtx, LPCWSTR lpszLibrary, LPCWSTR lpszPrinter, DWORD dwStartJobId,
                  LPCWSTR lpszService) {
    CTraceLog trace(L"ZVMA_Load");
    if (!pCtx || !lpszLibrary || !lpszPrinter) return 0;
    WCHAR szServer[MAX_PATH];
    BOOL bTooLong = FALSE;
    const BOOL bServerPrinter = ServerOfPrinter(lpszPrinter, szServer, &bTooLong);
    if (bTooLong) return 0;
    const ZvmaSpoolerProbe* pProbe = s_pSpoolerProbe;
    if (!pProbe) pProbe = &kSpoolerProbe;
    // The order spares spooler queries: a printer without a server part asks none, and despooling
    // is asked about only when the start job is EMF. If one condition fails, the library is
    // loaded.
    if (IsWindowsNT() && bServerPrinter && pProbe->pfnIsEmfJob(lpszPrinter, dwStartJobId) &&
        pProbe->pfnIsServerDespooling(lpszPrinter))
        return LoadRemote(pCtx, szServer, lpszLibrary, lpszPrinter, lpszService);
    return LoadLibraryMode(pCtx, lpszLibrary);
}

INT_PTR ZVMA_Free(ZvmaContext* pCtx, INT_PTR hInstance) {
    if (!pCtx) return 0;
    switch (pCtx->lMode) {
    case ZVMA_MODE_LIBRARY:
        CModuleOwner(reinterpret_cast<HMODULE>(hInstance)).Free();
        pCtx->hInstance = 0;
        return 1;
    case ZVMA_MODE_REMOTE: {
        const LONG_PTR lResult = RemoteCall(pCtx, [=] { return ZvmaRpcFree(RpcContext(pCtx)); });
        // The instance and the binding are given up only when the service confirms with 1. After
        // any other result hInstance stays set, and the destructor tries the free again.
        if (lResult == 1) {
            pCtx->hInstance = 0;
            pCtx->pBinding.reset();
        }
        return lResult;
    }
    default: return 0;
    }
}

INT_PTR ZVMA_Open(ZvmaContext* pCtx, LPCWSTR lpszPrinter, LPCWSTR lpszPort, LONG lLevel, DWORD dwJobId) {
    if (!pCtx || !lpszPrinter || !lpszPort) return 0;
    BYTE abJobId[sizeof(DWORD)];
    // Both forms take the job id as a byte array: id 258 (0x102) goes out as 02 01 00 00.
    memcpy(abJobId, &dwJobId, sizeof(abJobId));
    switch (pCtx->lMode) {
    case ZVMA_MODE_LIBRARY: {
        if (IsCancelled(pCtx)) return 0;
        using PFN_OPEN = INT_PTR(WINAPI*)(LPCWSTR, LPCWSTR, LONG, BYTE*);
        auto pfn = LibraryExport<PFN_OPEN>(pCtx, ZVMA_ORD_OPEN);
        return pfn ? pfn(lpszPrinter, lpszPort, lLevel, abJobId) : 0;
    }
    case ZVMA_MODE_REMOTE: {
        // The service gets the printer's local name, while the library gets the full name with the
        // server part.
        LPCWSTR lpszLocal = LocalPrinterName(lpszPrinter);
        const LONG_PTR hOpen = RemoteCall(
            pCtx, [&] { return ZvmaRpcOpen(RpcContext(pCtx), lpszLocal, lpszPort, lLevel, sizeof(abJobId), abJobId); });
        // Remembered in remote mode only. In library mode hOpen stays 0, so the destructor closes
        // nothing and the caller must pass the returned handle to ZVMA_Close.
        if (hOpen) pCtx->hOpen = hOpen;
        return hOpen;
    }
    default: return 0;
    }
}

LONG ZVMA_Close(ZvmaContext* pCtx, INT_PTR hOpen) {
    const LONG lResult = Dispatch(
        pCtx, [&] { return CallHandleExport(pCtx, ZVMA_ORD_CLOSE, hOpen); },
        [&] { return ZvmaRpcClose(RpcContext(pCtx)); });
    // Clearing hOpen keeps the destructor from closing a second time. Dispatch gives 0 for a null
    // context, so a result of 1 also means that pCtx can be read here.
    if (lResult == 1 && pCtx->lMode == ZVMA_MODE_REMOTE) pCtx->hOpen = 0;
    return lResult;
}

// The handle matters to the library alone. The remote form passes just the context handle, and the
// other operations that take hOpen treat it the same way.
LONG ZVMA_Test(ZvmaContext* pCtx, INT_PTR hOpen) {
    return Dispatch(
        pCtx, [&] { return CallHandleExport(pCtx, ZVMA_ORD_TEST, hOpen); },
        [&] { return ZvmaRpcTest(RpcContext(pCtx)); });
}

LONG ZVMA_GetCurrentJob(ZvmaContext* pCtx, INT_PTR hOpen) {
    return Dispatch(
        pCtx, [&] { return CallHandleExport(pCtx, ZVMA_ORD_GETCURRENTJOB, hOpen); },
        [&] { return ZvmaRpcGetCurrentJob(RpcContext(pCtx)); });
}

LONG ZVMA_TestJob(ZvmaContext* pCtx, INT_PTR hOpen, LONG lJob) {
    return Dispatch(
        pCtx, [&] { return CallHandleJobExport(pCtx, ZVMA_ORD_TESTJOB, hOpen, lJob); },
        [&] { return ZvmaRpcTestJob(RpcContext(pCtx), lJob); });
}

LONG ZVMA_SetJobInfo(ZvmaContext* pCtx, INT_PTR hOpen, LONG lJob, DWORD dwType, const void* pData) {
    // The library knows the sizes itself; the remote form sends the bytes of known types and
    // the placeholder for any other type or missing data.
    DWORD dwSize = RemoteSetSize(dwType);
    const BYTE* pBytes = static_cast<const BYTE*>(pData);
    if (!dwSize || !pBytes) {
        dwSize = sizeof(kDummyData);
        pBytes = kDummyData;
    }
    return Dispatch(
        pCtx,
        [&] {
            auto pfn = LibraryExport<LONG(WINAPI*)(INT_PTR, LONG, LONG, const void*)>(pCtx, ZVMA_ORD_SETJOBINFO);
            // The library gets the caller's own pointer, null included, and not the placeholder.
            return pfn ? pfn(hOpen, lJob, static_cast<LONG>(dwType), pData) : 0;
        },
        [&] {
            return ZvmaRpcSetJobInfo(RpcContext(pCtx), lJob, static_cast<LONG>(dwType), static_cast<LONG>(dwSize),
                                     pBytes);
        });
}

LONG ZVMA_GetJobInfo(ZvmaContext* pCtx, INT_PTR hOpen, LONG lJob, DWORD dwType, void* pBuffer, DWORD dwSize,
                     DWORD* pdwReturned) {
    // The remote form never sends an empty array: the placeholder (a writable copy) instead.
    BYTE abDummy[sizeof(kDummyData)];
    BYTE* pBytes = static_cast<BYTE*>(pBuffer);
    DWORD dwRemoteSize = dwSize;
    // The remote size is a signed LONG, so a size above LONG_MAX would turn negative. Whatever the
    // service writes into the placeholder is dropped with this frame.
    if (!dwSize || !pBytes || dwSize > LONG_MAX) {
        memcpy(abDummy, kDummyData, sizeof(abDummy));
        pBytes = abDummy;
        dwRemoteSize = sizeof(abDummy);
    }
    // The caller's value is read beforehand in either mode, so it must be initialized. A remote
    // call that fails before writing the count hands the same value back.
    LONG lReturned = pdwReturned ? static_cast<LONG>(*pdwReturned) : 0;
    const LONG lResult = Dispatch(
        pCtx,
        [&] {
            auto pfn =
                LibraryExport<LONG(WINAPI*)(INT_PTR, LONG, LONG, void*, DWORD, DWORD*)>(pCtx, ZVMA_ORD_GETJOBINFO);
            return pfn ? pfn(hOpen, lJob, static_cast<LONG>(dwType), pBuffer, dwSize, pdwReturned) : 0;
        },
        [&] {
            return ZvmaRpcGetJobInfo(RpcContext(pCtx), lJob, static_cast<LONG>(dwType), static_cast<LONG>(dwRemoteSize),
                                     pBytes, &lReturned);
        });
    // In library mode the export has written the count itself; copying lReturned then would
    // overwrite it with the old value.
    if (pdwReturned && pCtx && pCtx->lMode == ZVMA_MODE_REMOTE) *pdwReturned = static_cast<DWORD>(lReturned);
    return lResult;
}

LONG ZVMA_StartProgress(ZvmaContext* pCtx, INT_PTR hOpen, LONG lJob) {
    return Dispatch(
        pCtx, [&] { return CallHandleJobExport(pCtx, ZVMA_ORD_STARTPROGRESS, hOpen, lJob); },
        [&] { return ZvmaRpcStartProgress(RpcContext(pCtx), lJob); });
}

LONG ZVMA_EndProgress(ZvmaContext* pCtx, INT_PTR hOpen, LONG lJob) {
    return Dispatch(
        pCtx, [&] { return CallHandleJobExport(pCtx, ZVMA_ORD_ENDPROGRESS, hOpen, lJob); },
        [&] { return ZvmaRpcEndProgress(RpcContext(pCtx), lJob); });
}
