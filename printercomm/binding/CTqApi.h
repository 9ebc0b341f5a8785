// A user of the process's binding of the bidirectional library: constructing one takes a
// reference (loading and initialising the library on first use), destroying it drops the
// reference (releasing and unloading the library with the last one). It keeps its own copies
// of the entry points for the channel classes, which call them directly.
#pragma once
#include "CTqApiBase.h"

class CTqApi {
public:
    CTqApi();
    virtual ~CTqApi();
    CTqApi(const CTqApi&) = delete;
    CTqApi& operator=(const CTqApi&) = delete;

    // The printer's device ID through the binding's cache; empty when no name is given.
    CWStr GetDeviceID(int nKind, LPCWSTR lpszName);
    // Drops the cached device ID of a printer that failed a model check: another printer may
    // answer under the name next time.
    void ForgetDeviceID(int nKind, LPCWSTR lpszName);
    // The printer's channel-list entry for the id when it is offered with all the mode bits; an
    // empty entry otherwise, and while the binding is disabled.
    TqChannelEntry OfferedChannel(int nKind, LPCWSTR lpszName, DWORD dwChannelId, WORD wMode);
    // Guarded calls: -15 without a binding object, -99 on an exception.
    int TQCloseChannel(int hChannel);
    int TQGetStatus(int hChannel, LPBYTE lpBuffer, int* pnSize);

    BOOL CopyFunctionTable();
    BOOL IsEnabled() const { return m_pBase && m_pBase->IsEnabled(); }
    CTqApiBase* GetBase() const { return m_pBase; }

protected:
    CTqApiBase* m_pBase;
    // The entry points as the binding had them when this user was made.
    TqApiFunctionTable m_Api;
    CWStr m_strDeviceID;
};
