// Stand-in of the driver-settings library zvset64.dll. A settings session only remembers
// the printer it was opened for; the data procedures report that they have nothing to give.
#include <windows.h>

#include <string>

namespace {

constexpr DWORD kSessionMagic = 0x5A56444D;  // "MDVZ"

struct SettingsSession {
    DWORD magic = kSessionMagic;
    std::wstring printer;
};

SettingsSession* AsSession(HANDLE h) {
    auto* s = static_cast<SettingsSession*>(h);
    return (s && s->magic == kSessionMagic) ? s : nullptr;
}

}  // namespace

extern "C" {

HANDLE WINAPI ZVDM_OpenW(LPCWSTR printer, DWORD) {
    if (!printer || !*printer) return nullptr;
    return new SettingsSession{kSessionMagic, printer};
}

int WINAPI ZVDM_Close(HANDLE h) {
    SettingsSession* s = AsSession(h);
    if (!s) return 0;
    s->magic = 0;
    delete s;
    return 1;
}

int WINAPI ZVDM_GetDriverInfo(HANDLE h, LPVOID, DWORD) { return AsSession(h) ? 0 : -1; }
int WINAPI ZVDM_GetCommandLevel(HANDLE h) { return AsSession(h) ? 1 : -1; }
int WINAPI ZVDM_GetRange(HANDLE h, DWORD, LPVOID, DWORD) { return AsSession(h) ? 0 : -1; }
int WINAPI ZVDM_GetData(HANDLE h, DWORD, LPVOID, DWORD) { return AsSession(h) ? 0 : -1; }
int WINAPI ZVDM_SetData(HANDLE h, DWORD, LPCVOID, DWORD) { return AsSession(h) ? 0 : -1; }
HDC WINAPI ZVDM_CreateDC(HANDLE) { return nullptr; }
HDC WINAPI ZVDM_ResetDC(HANDLE, HDC) { return nullptr; }
int WINAPI ZVDM_DeleteDC(HANDLE h, HDC) { return AsSession(h) ? 1 : 0; }
int WINAPI ZVDM_GetDevMode(HANDLE h, LPVOID, DWORD) { return AsSession(h) ? 0 : -1; }
int WINAPI ZVDM_UpdateDevMode(HANDLE h, LPVOID, DWORD) { return AsSession(h) ? 0 : -1; }

}  // extern "C"
