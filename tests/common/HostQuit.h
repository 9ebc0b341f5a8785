// A host that ends its message loop while the library shows a dialog on the host's thread: the
// two ways a quit reaches the thread, and what the host's own loop finds afterwards.
#pragma once
#include <windows.h>

#include <vector>

#include "DialogDriver.h"

namespace klvtest {

enum class HostQuit {
    PostQuitMessage,    // the host's window ended on the thread
    PostThreadMessage,  // another thread (or program) posted WM_QUIT to the thread
};

// Posts the quit with the code to the thread that the driver's dialog runs on (driver thread).
inline void PostHostQuit(DialogDriver& d, HostQuit how, int iCode) {
    DWORD dwThread = 0;
    d.OnUiThread([&] {
        dwThread = GetCurrentThreadId();
        if (how == HostQuit::PostQuitMessage) PostQuitMessage(iCode);
    });
    if (how == HostQuit::PostThreadMessage) PostThreadMessageW(dwThread, WM_QUIT, static_cast<WPARAM>(iCode), 0);
}

// The codes of the WM_QUIT messages that the calling thread's loop takes now (at most three).
inline std::vector<int> TakeQuits() {
    std::vector<int> codes;
    MSG msg;
    while (codes.size() < 3 && PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        codes.push_back(static_cast<int>(msg.wParam));
    }
    return codes;
}

inline const char* HostQuitName(HostQuit how) {
    return how == HostQuit::PostQuitMessage ? "PostQuitMessage" : "PostThreadMessage";
}

}  // namespace klvtest
