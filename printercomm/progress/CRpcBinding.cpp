/*
 * Turns a server name into an RPC binding handle and owns that handle. Bind picks local RPC or a
 * named pipe by IsLocalServer, composes a string binding and converts it into the handle that
 * Handle gives out. Binding again replaces the handle only when the new one has been made.
 */
#include "CRpcBinding.h"
#include "CTraceLog.h"
#include "OrdinalText.h"
#include <strsafe.h>

namespace {

// This computer's name, read once (16 characters hold any NetBIOS name).
LPCWSTR ComputerName() {
    // Filled on the first call, and just once even if threads race for it. A failed read stays an
    // empty text from then on.
    static const struct Name {
        WCHAR szText[MAX_COMPUTERNAME_LENGTH + 1] = {};
        Name() {
            DWORD dwSize = ARRAYSIZE(szText);
            if (!GetComputerNameW(szText, &dwSize)) szText[0] = L'\0';
        }
    } name;
    return name.szText;
}

}  // namespace

CRpcBinding::~CRpcBinding() {
    // This overwrites the thread's last error, so the status that Bind left must be read before
    // the object goes.
    if (m_hBinding) SetLastError(RpcBindingFree(&m_hBinding));
}

BOOL CRpcBinding::IsLocalServer(LPCWSTR lpszServer) {
    if (!lpszServer || !*lpszServer || lpszServer[0] == L'.') return TRUE;
    LPCWSTR lpszComputer = ComputerName();
    // Other names of this computer, such as its full DNS name, count as remote and lead to the
    // named pipe.
    return *lpszComputer && IsSameText(lpszServer, lpszComputer) ? TRUE : FALSE;
}

BOOL CRpcBinding::Bind(LPCWSTR lpszServer, LPCWSTR lpszEndpoint, LPCWSTR lpszService) {
    CTraceLog trace(L"CRpcBinding::Bind");
    WCHAR szPipe[MAX_PATH];
    if (FAILED(StringCchPrintfW(szPipe, ARRAYSIZE(szPipe), L"\\pipe\\%s", lpszService ? lpszService : L"")))
        return FALSE;

    const BOOL bLocal = IsLocalServer(lpszServer);
    WCHAR szProtocol[] = L"ncalrpc";
    WCHAR szNamedPipe[] = L"ncacn_np";
    RPC_WSTR pszProtocol = reinterpret_cast<RPC_WSTR>(bLocal ? szProtocol : szNamedPipe);
    RPC_WSTR pszAddress = nullptr;
    RPC_WSTR pszEndpoint = nullptr;
    if (!bLocal) {
        pszAddress = reinterpret_cast<RPC_WSTR>(const_cast<LPWSTR>(lpszServer));
        pszEndpoint =
            reinterpret_cast<RPC_WSTR>(lpszEndpoint && *lpszEndpoint ? const_cast<LPWSTR>(lpszEndpoint) : szPipe);
    }

    RPC_WSTR pszStringBinding = nullptr;
    RPC_STATUS status =
        RpcStringBindingComposeW(nullptr, pszProtocol, pszAddress, pszEndpoint, nullptr, &pszStringBinding);
    if (status == RPC_S_OK) {
        trace.Print(L"binding %s\n", reinterpret_cast<LPCWSTR>(pszStringBinding));
        RPC_BINDING_HANDLE hBinding = nullptr;
        status = RpcBindingFromStringBindingW(pszStringBinding, &hBinding);
        if (status == RPC_S_OK) {
            // The old handle is freed only now, so a failed Bind leaves it usable.
            if (m_hBinding) RpcBindingFree(&m_hBinding);
            m_hBinding = hBinding;
        }
        RpcStringFreeW(&pszStringBinding);
    }
    SetLastError(status);
    return status == RPC_S_OK ? TRUE : FALSE;
}
