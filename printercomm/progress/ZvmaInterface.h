// The job-progress interface: the maker's job-progress library called by ordinal, or the
// status service's RPC endpoint for a printer shared from a print server that despools EMF
// jobs itself. Every ZVMA_ operation takes the context first and hides which of the two
// it uses; an operation on a context that was never loaded, or whose calls were cancelled,
// returns 0 and calls nothing.
#pragma once
#include <windows.h>

#include <atomic>
#include <memory>

class CRpcBinding;

// Job-information types of the service (sizes are the buffer sizes the callers pass).
enum : DWORD {
    ZVM_JOBINFO_WINJOBID = 3,      // get, 4: spooler job id of the current job
    ZVM_JOBINFO_HOSTINFO = 4,      // get, 34: length, m1, 32 data bytes
    ZVM_JOBINFO_PROPERTY = 21,     // get, 6: three paper-setting identifiers
    ZVM_JOBINFO_INKSET = 22,       // get, 64: count and 31 entries
    ZVM_JOBINFO_DOCUMENT = 23,     // get, 130: UTF-16 document name
    ZVM_JOBINFO_PAPERSOURCE = 24,  // get, 130
    ZVM_JOBINFO_MEDIATYPE = 25,    // get, 130
    ZVM_JOBINFO_PAPERSIZE = 26,    // get, 130
    ZVM_JOBINFO_JOBSTATUS = 101,   // get, 4: 0x10 paused, 0x08 pause and resume impossible
    ZVM_JOBINFO_SHEETS = 102,      // get, 8
    ZVM_JOBINFO_PROGRESS = 103,    // get, 8: done, total
    ZVM_JOBINFO_TIME = 104,        // get, 4: seconds
    ZVM_JOBINFO_COMMAND = 201,     // set, 4
    ZVM_JOBINFO_DELREASON = 202,   // set, 4
    ZVM_JOBINFO_WAITFLAG = 203,    // get: open wait flags; set: flags dealt with
};

// Ordinals of the job-progress library.
enum : WORD {
    ZVMA_ORD_CLOSE = 4,
    ZVMA_ORD_TEST = 5,
    ZVMA_ORD_OPEN = 53,
    ZVMA_ORD_GETCURRENTJOB = 102,
    ZVMA_ORD_TESTJOB = 103,
    ZVMA_ORD_SETJOBINFO = 200,
    ZVMA_ORD_GETJOBINFO = 202,
    ZVMA_ORD_STARTPROGRESS = 300,
    ZVMA_ORD_ENDPROGRESS = 301,
};

enum : LONG { ZVMA_MODE_NOT_LOADED = -1, ZVMA_MODE_LIBRARY = 0, ZVMA_MODE_REMOTE = 1 };

// Name of the status service's pipe when the driver names none.
#define ZVMA_DEFAULT_SERVICE L"ZORVA_PM_RPCV2_01"

// Ends the interface calls of a progress worker from another thread (the worker's stop): once
// cancelled, every later call of a context made with it, to the library or the service, gives 0
// without a call, and a remote call in progress on the worker's thread ends as failed where the
// transport supports it. The context can still free its library.
class ZvmaCallCancel {
public:
    // The calls go out again.
    void Reset() { m_bCancelled = FALSE; }
    // From the stopping thread. A call that the worker begins while this runs can miss it:
    // repeat until the worker has ended.
    void Cancel(HANDLE hWorkerThread);
    BOOL IsCancelled() const { return m_bCancelled.load(); }

private:
    std::atomic<BOOL> m_bCancelled{FALSE};
};

// One per run of a progress worker: created not loaded, loaded once, released once. Its end
// closes what is still open, frees the instance and then the binding.
struct ZvmaContext {
    ZvmaContext();
    ~ZvmaContext();
    ZvmaContext(const ZvmaContext&) = delete;
    ZvmaContext& operator=(const ZvmaContext&) = delete;

    std::unique_ptr<CRpcBinding> pBinding;    // remote mode only
    INT_PTR hOpen = 0;                        // last successful remote open; cleared by a remote close
    INT_PTR hInstance = 0;                    // library: module handle; remote: the service's instance
    LONG lMode = ZVMA_MODE_NOT_LOADED;        // ZVMA_MODE_*
    void* hRpcContext = nullptr;              // remote: the service's state for this client
    const ZvmaCallCancel* pCancel = nullptr;  // the worker's cancel; null: never cancelled
};
using ZvmaContextOwner = std::unique_ptr<ZvmaContext>;

// Creates a context (not loaded) whose remote calls pCancel can break off; null without memory.
ZvmaContextOwner ZVMA_CreateContext(const ZvmaCallCancel* pCancel = nullptr);

INT_PTR ZVMA_Load(ZvmaContext* pCtx, LPCWSTR lpszLibrary, LPCWSTR lpszPrinter, DWORD dwStartJobId, LPCWSTR lpszService);
INT_PTR ZVMA_Free(ZvmaContext* pCtx, INT_PTR hInstance);
INT_PTR ZVMA_Open(ZvmaContext* pCtx, LPCWSTR lpszPrinter, LPCWSTR lpszPort, LONG lLevel, DWORD dwJobId);
LONG ZVMA_Close(ZvmaContext* pCtx, INT_PTR hOpen);
LONG ZVMA_Test(ZvmaContext* pCtx, INT_PTR hOpen);
LONG ZVMA_GetCurrentJob(ZvmaContext* pCtx, INT_PTR hOpen);
LONG ZVMA_TestJob(ZvmaContext* pCtx, INT_PTR hOpen, LONG lJob);
LONG ZVMA_SetJobInfo(ZvmaContext* pCtx, INT_PTR hOpen, LONG lJob, DWORD dwType, const void* pData);
LONG ZVMA_GetJobInfo(ZvmaContext* pCtx, INT_PTR hOpen, LONG lJob, DWORD dwType, void* pBuffer, DWORD dwSize,
                     DWORD* pdwReturned);
LONG ZVMA_StartProgress(ZvmaContext* pCtx, INT_PTR hOpen, LONG lJob);
LONG ZVMA_EndProgress(ZvmaContext* pCtx, INT_PTR hOpen, LONG lJob);

// Spooler conditions that choose remote mode. Wine's spooler cannot show a server printer's
// EMF job or server despooling, so tests may answer both questions; null restores the
// spooler queries.
struct ZvmaSpoolerProbe {
    BOOL (*pfnIsEmfJob)(LPCWSTR lpszPrinter, DWORD dwJobId);
    BOOL (*pfnIsServerDespooling)(LPCWSTR lpszPrinter);
};
void ZVMA_SetSpoolerProbe(const ZvmaSpoolerProbe* pProbe);

// The spooler queries themselves.
BOOL IsEmfJob(LPCWSTR lpszPrinter, DWORD dwJobId);
BOOL IsServerDespooling(LPCWSTR lpszPrinter);
