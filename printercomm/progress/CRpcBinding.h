// One RPC binding handle to the status service; freed on destruction.
#pragma once
#include <windows.h>
#include <rpc.h>

class CRpcBinding {
public:
    CRpcBinding() = default;
    virtual ~CRpcBinding();
    CRpcBinding(const CRpcBinding&) = delete;
    CRpcBinding& operator=(const CRpcBinding&) = delete;

    // Binds to the service on lpszServer: local RPC found by the interface identifier when
    // the server is this computer (no name, a name beginning with '.', or this computer's
    // name spelled exactly), else the named pipe lpszEndpoint (or "\pipe\" + lpszService
    // when no endpoint is given). The RPC status is left in the thread's last error.
    BOOL Bind(LPCWSTR lpszServer, LPCWSTR lpszEndpoint, LPCWSTR lpszService);
    RPC_BINDING_HANDLE Handle() const { return m_hBinding; }

    // True when the server name means this computer.
    static BOOL IsLocalServer(LPCWSTR lpszServer);

private:
    RPC_BINDING_HANDLE m_hBinding = nullptr;
};
