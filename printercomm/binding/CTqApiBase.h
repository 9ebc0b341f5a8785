// The process-wide binding of the bidirectional library: loads it on first use, binds its
// twelve entry points, initialises it, keeps it while anybody uses it (reference count of the
// CTqApi users) and caches each printer's channel list and device ID. Every call into the
// library made here is guarded (-99 on an exception).
#pragma once
#include <windows.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CCriticalLock.h"
#include "CModuleOwner.h"
#include "CRootObject.h"
#include "CWStr.h"
#include "TqApiDefs.h"

class CTqApiBase : public CRootObject {
public:
    CTqApiBase();
    // Forces the reference count to 0, releases and unloads the library, deletes the locks.
    ~CTqApiBase() override;
    CTqApiBase(const CTqApiBase&) = delete;
    CTqApiBase& operator=(const CTqApiBase&) = delete;

    // The binding of the module, a module object built on its first use; null once the
    // module state has torn it down.
    static CTqApiBase* GetInstance();

    // Loads, binds and initialises the library when needed; returns m_bEnable.
    BOOL Initialize();
    // Releases and unloads the library when no user is left; otherwise does nothing.
    void Destroy();

    // The printer's channel list (cached per kind and name): the entry count, or a negative
    // code. *ppList points at the cached entries, valid while the caller holds a reference.
    int TQGetAvailableChannel(int nKind, LPCWSTR lpszName, const TqChannelEntry** ppList = nullptr);
    // The printer's device ID (cached per kind and name); empty on failure.
    CWStr TQGetDeviceID(int nKind, LPCWSTR lpszName);
    // Forgets the printer's cached device ID (the last result stays): the next question asks
    // the printer again.
    void ForgetDeviceID(int nKind, LPCWSTR lpszName);
    // The result of the last device-ID query for the printer (0 while none was made).
    int GetLastDeviceIdResult(int nKind, LPCWSTR lpszName);
    // Opens a channel: its handle, or a negative code.
    int TQOpenChannel(int nKind, LPCWSTR lpszName, DWORD dwChannelId);

    BOOL BindFunctions(HMODULE hModule);

    BOOL IsEnabled() const { return m_bEnable; }
    void SetEnabled(BOOL bEnable) { m_bEnable = bEnable; }
    int GetReferenceCount() const { return m_nRefCount; }
    void AddReference() { ++m_nRefCount; }
    void DropReference() {
        if (m_nRefCount > 0) --m_nRefCount;
    }

    // Entry points as bound (null while not bound).
    const TqApiFunctionTable& GetFunctions() const { return m_Api; }

private:
    using NameKey = std::pair<int, std::wstring>;
    struct ChannelListCache {
        std::vector<TqChannelEntry> entries;
        int nCount = -1;
    };
    struct DeviceIdCache {
        CWStr strDeviceId;
        int nLastResult = 0;
    };

    // The file named by the printer's driver (TQAPI32, in the driver's install folder); empty
    // when the driver names none.
    CWStr GetDriverLibraryFile() const;
    void UnloadLibrary();

    int m_nRefCount = 0;
    BOOL m_bEnable = FALSE;
    CModuleOwner m_library;
    int m_hTqApi = -1;
    TqApiFunctionTable m_Api;
    std::map<NameKey, ChannelListCache> m_ChannelLists;
    std::map<NameKey, DeviceIdCache> m_DeviceIds;
    CCriticalLock m_CsTQGetAvailableChannel;
    CCriticalLock m_CsTQGetDeviceID;
};
