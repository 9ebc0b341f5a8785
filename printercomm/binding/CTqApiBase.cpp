/*
 * Loads the printer driver's communication library and answers channel and device-ID questions
 * through it, keeping good answers per kind and name. Initialize comes first: while m_bEnable is
 * FALSE, the two queries and TQOpenChannel fail without calling the library. Each query holds its
 * own lock across the cache lookup and the library calls, so two threads cannot fill one cache
 * entry at once. Destroy undoes the binding once the reference count is 0, and a later Initialize
 * can build it again.
 */
#include "CTqApiBase.h"

#include "ModuleState.h"

#include "CAStr.h"
#include "CDatReader.h"
#include "CTraceLog.h"
#include "DriverPaths.h"
#include "TqAnswerBuffer.h"
#include "TqApiGuard.h"

CTqApiBase::CTqApiBase() {
    CTraceLog log(L"CTqApiBase::CTqApiBase");
    // A lock that cannot be set up is only logged here; Initialize tests both and then refuses to
    // load anything.
    if (!m_CsTQGetAvailableChannel.Initialize()) log.Print(L"m_CsTQGetAvailableChannel failed\n");
    if (!m_CsTQGetDeviceID.Initialize()) log.Print(L"m_CsTQGetDeviceID failed\n");
}

CTqApiBase::~CTqApiBase() {
    // Destroy returns at once while the count is above 0, so it is cleared first.
    m_nRefCount = 0;
    // A terminating process has stopped the library's threads: releasing or freeing it under
    // the loader lock could hang the exit, so it is left to the process's end.
    if (!IsProcessTerminating()) Destroy();
    // The locks go last, because Destroy still enters the channel lock.
    m_CsTQGetAvailableChannel.Delete();
    m_CsTQGetDeviceID.Delete();
}

namespace {
constinit CModuleObject<CTqApiBase> s_binding;
}  // namespace

CTqApiBase* CTqApiBase::GetInstance() { return BuildOnFirstUse(s_binding); }

// Reads pBaseInfo, so the printer's information must be set before the first Initialize. If the
// install folder is unknown, the bare file name is returned.
CWStr CTqApiBase::GetDriverLibraryFile() const {
    LPCWSTR lpszPrinter = pBaseInfo->PrinterName;
    CWStr strFile =
        CDatReader().GetPrivateRegString(lpszPrinter, GetDriverDefinitionKey(pBaseInfo->DriverName), L"TQAPI32");
    if (strFile.IsEmpty()) return strFile;
    WCHAR szInstall[MAX_PATH] = {};
    if (!GetInstallPath(szInstall, MAX_PATH, pBaseInfo->DriverName, pBaseInfo->ModelID, lpszPrinter)) return strFile;
    // The parts are joined without adding a separator. 259 characters still pass; at 260 the empty
    // result sends Initialize on to TQAPI.DLL.
    CWStr strPath = CWStr(szInstall) + strFile;
    // A path longer than the system's path buffers is not loaded (the bare name is tried instead).
    return strPath.GetLength() < MAX_PATH ? strPath : CWStr();
}

// Can be called repeatedly: a loaded library is kept, and a negative m_hTqApi (not initialised, or
// failed, including -99 after an exception) makes the call bind and initialise again. Only a
// result of 0 enables the binding.
BOOL CTqApiBase::Initialize() {
    CTraceLog log(L"CTqApiBase::Initialize");
    if (!m_CsTQGetAvailableChannel.IsInitialized() || !m_CsTQGetDeviceID.IsInitialized()) return FALSE;
    if (!m_library.IsLoaded()) {
        CWStr strFile = GetDriverLibraryFile();
        if (!strFile.IsEmpty()) m_library = CModuleOwner(strFile);
        if (!m_library.IsLoaded()) m_library = CModuleOwner(L"TQAPI.DLL");
        log.Print(L"LoadLibrary : %p\n", static_cast<void*>(m_library.Get()));
    }
    if (m_hTqApi < 0 && m_library.IsLoaded() && BindFunctions(m_library.Get())) {
        m_hTqApi = TqGuardedCall(log, L"TQInitialize", [&] { return m_Api.TQInitialize(); });
        m_bEnable = m_hTqApi == 0;
        log.Print(L"TQInitialize : %d\n", m_hTqApi);
    }
    return m_bEnable;
}

BOOL CTqApiBase::BindFunctions(HMODULE hModule) { return m_Api.Bind(hModule); }

void CTqApiBase::Destroy() {
    if (m_nRefCount > 0) return;
    CTraceLog log(L"CTqApiBase::Destroy");
    {
        CCriticalLockScope lock(m_CsTQGetAvailableChannel);
        // This ends the life of the list pointers given out by TQGetAvailableChannel. The cached
        // device IDs are kept.
        m_ChannelLists.clear();
    }
    if (m_hTqApi >= 0 && m_Api.TQRelease) {
        int nResult = TqGuardedCall(log, L"TQRelease", [&] { return m_Api.TQRelease(); });
        log.Print(L"TQRelease : %d\n", nResult);
        // After a failed release m_hTqApi is left as it is, and UnloadLibrary turns a remaining 0
        // into -1.
        if (nResult >= 0) {
            m_hTqApi = -1;
            m_bEnable = FALSE;
        }
    }
    UnloadLibrary();
}

void CTqApiBase::UnloadLibrary() {
    if (!m_library.IsLoaded()) return;
    m_library.Free();
    // Nothing may call into the freed module: a library whose release failed is bound and
    // initialised again on next use.
    m_Api = TqApiFunctionTable();
    m_bEnable = FALSE;
    if (m_hTqApi == 0) m_hTqApi = -1;
}

int CTqApiBase::TQGetAvailableChannel(int nKind, LPCWSTR lpszName, const TqChannelEntry** ppList) {
    CTraceLog log(L"CTqApiBase::TQGetAvailableChannel");
    CCriticalLockScope lock(m_CsTQGetAvailableChannel);
    // Cleared before the first return, so a failed call does not leave the caller with an old
    // pointer.
    if (ppList) *ppList = nullptr;
    if (!m_bEnable || !lpszName || !*lpszName) return TQ_ERR_GENERAL;
    // The lookup creates an entry with count -1 for a new name. References into a std::map stay
    // valid when other names are added.
    ChannelListCache& cache = m_ChannelLists[NameKey(nKind, lpszName)];
    // Only a positive count is a cached answer; after a failure or an empty list the library is
    // asked again.
    if (cache.nCount > 0) {
        if (ppList) *ppList = cache.entries.data();
        return cache.nCount;
    }
    CAStr strName(lpszName);
    if (strName.GetLength() == 0) return TQ_ERR_GENERAL;

    cache = ChannelListCache();
    int nSize = 0;
    int nResult = TqGuardedCall(log, L"TQGetAvailableChannel",
                                [&] { return m_Api.TQGetAvailableChannel(nKind, strName, nullptr, &nSize); });
    // Only -4 with a size is an answer to the size query; anything else (also a size given as
    // the result) is a failed query: no list, nothing to read.
    if (nResult != TQ_ERR_SIZE_RETURNED || nSize <= 0) return nResult < 0 ? nResult : TQ_ERR_GENERAL;

    // size + 1 zeroed bytes; the count is clamped to the whole entries that fit.
    std::vector<TqChannelEntry> entries;
    // Example: an announced size of 24 allocates (24 + 1 + 7) / 8 = 4 entries, while the capacity
    // is 25 / 8 = 3, so a returned count of 5 is cut to 3.
    if (!AllocAnswerBuffer(entries, nSize)) return TQ_ERR_GENERAL;
    const int nCapacity = WholeAnswerEntries<TqChannelEntry>(nSize);
    int nCount = TqGuardedCall(log, L"TQGetAvailableChannel",
                               [&] { return m_Api.TQGetAvailableChannel(nKind, strName, entries.data(), &nSize); });
    log.Print(L"TQGetAvailableChannel : %d\n", nCount);
    if (nCount <= 0 || nCapacity <= 0) return nCount;
    if (nCount > nCapacity) nCount = nCapacity;
    entries.resize(static_cast<size_t>(nCount));
    // Stored only after both calls have succeeded and the count is clamped, so the cache does not
    // hold a partial list.
    cache.entries = std::move(entries);
    cache.nCount = nCount;
    if (ppList) *ppList = cache.entries.data();
    return nCount;
}

CWStr CTqApiBase::TQGetDeviceID(int nKind, LPCWSTR lpszName) {
    CTraceLog log(L"CTqApiBase::TQGetDeviceID");
    CCriticalLockScope lock(m_CsTQGetDeviceID);
    if (!m_bEnable || !lpszName || !*lpszName) return CWStr();
    DeviceIdCache& cache = m_DeviceIds[NameKey(nKind, lpszName)];
    // Empty text means "not cached". A hit leaves nLastResult as the last real query set it.
    if (!cache.strDeviceId.IsEmpty()) return cache.strDeviceId;
    CAStr strName(lpszName);
    if (strName.GetLength() == 0) return CWStr();

    cache.nLastResult = 0;
    int nSize = 0;
    cache.nLastResult =
        TqGuardedCall(log, L"TQGetDeviceID", [&] { return m_Api.TQGetDeviceID(nKind, strName, nullptr, &nSize); });
    std::vector<char> buffer;
    // For an announced size of 100 the buffer has 101 zeroed characters, which leaves index 100
    // for the terminator. If the size is refused, nLastResult stays at -4.
    if (cache.nLastResult != TQ_ERR_SIZE_RETURNED || !AllocAnswerBuffer(buffer, nSize)) return CWStr();
    cache.nLastResult = TqGuardedCall(log, L"TQGetDeviceID",
                                      [&] { return m_Api.TQGetDeviceID(nKind, strName, buffer.data(), &nSize); });
    log.Print(L"TQGetDeviceID : %d\n", cache.nLastResult);
    if (cache.nLastResult <= 0) {
        buffer.back() = 0;  // whatever size the library reports, the text ends in the buffer
        cache.strDeviceId = CWStr(static_cast<LPCSTR>(buffer.data()));
    }
    return cache.strDeviceId;
}

void CTqApiBase::ForgetDeviceID(int nKind, LPCWSTR lpszName) {
    CCriticalLockScope lock(m_CsTQGetDeviceID);
    if (!lpszName) return;
    // find, unlike [], adds no entry for an unknown name. Emptying the text instead of erasing the
    // entry is what preserves nLastResult.
    auto it = m_DeviceIds.find(NameKey(nKind, lpszName));
    if (it != m_DeviceIds.end()) it->second.strDeviceId.Empty();
}

int CTqApiBase::GetLastDeviceIdResult(int nKind, LPCWSTR lpszName) {
    CCriticalLockScope lock(m_CsTQGetDeviceID);
    if (!lpszName) return 0;
    auto it = m_DeviceIds.find(NameKey(nKind, lpszName));
    return it == m_DeviceIds.end() ? 0 : it->second.nLastResult;
}

// Takes neither lock and stores nothing: the handle belongs to the caller.
int CTqApiBase::TQOpenChannel(int nKind, LPCWSTR lpszName, DWORD dwChannelId) {
    CTraceLog log(L"CTqApiBase::TQOpenChannel");
    if (!m_bEnable || !lpszName || !*lpszName) return TQ_ERR_GENERAL;
    CAStr strName(lpszName);
    if (strName.GetLength() == 0) return TQ_ERR_GENERAL;
    int nResult =
        TqGuardedCall(log, L"TQOpenChannel", [&] { return m_Api.TQOpenChannel(nKind, strName, dwChannelId); });
    log.Print(L"TQOpenChannel(0x%08X) : %d\n", dwChannelId, nResult);
    return nResult;
}
