/*
 * Compares the groups in the caller's token with the built-in Administrators SID; attributes are
 * not looked at, so a group marked deny-only still counts.
 */
#include "UserAdmin.h"

#include <memory>

#include "Owners.h"

namespace {

CScopedHandle OpenQueryToken() {
    HANDLE hToken = nullptr;
    if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &hToken)) return CScopedHandle(hToken);
    // Only a thread without a token falls back to the process; after any other failure the handle
    // stays invalid and IsUserAdmin returns FALSE.
    if (GetLastError() == ERROR_NO_TOKEN && OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken))
        return CScopedHandle(hToken);
    return CScopedHandle();
}

}  // namespace

BOOL IsUserAdmin() {
    CScopedHandle token = OpenQueryToken();
    if (!token.IsValid()) return FALSE;
    DWORD cbGroups = 0;
    GetTokenInformation(token.Get(), TokenGroups, nullptr, 0, &cbGroups);
    if (cbGroups == 0) return FALSE;
    auto buffer = std::make_unique<BYTE[]>(cbGroups);
    if (!GetTokenInformation(token.Get(), TokenGroups, buffer.get(), cbGroups, &cbGroups)) return FALSE;
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD cbSid = sizeof sid;
    if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &cbSid)) return FALSE;
    // The SIDs in the list point into the buffer, so it must live until the loop ends.
    const TOKEN_GROUPS* pGroups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.get());
    for (DWORD i = 0; i < pGroups->GroupCount; ++i)
        if (EqualSid(pGroups->Groups[i].Sid, sid)) return TRUE;
    return FALSE;
}
