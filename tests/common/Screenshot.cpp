#include "Screenshot.h"

#include <cstdint>
#include <functional>

#include "DcPixels.h"
#include "GdiObjects.h"
#include "PngFile.h"
#include "TestSupport.h"

namespace klvtest {

std::wstring ScreenshotDir() {
    std::wstring bin = ExeDir();
    std::wstring dir = bin.substr(0, bin.find_last_of(L'\\')) + L"\\screenshots";
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}

namespace {

// The window's area of the screen into a PNG file.
bool CaptureScreenArea(const std::wstring& strPath, HWND hWnd) {
    RECT rc{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (hWnd && !GetWindowRect(hWnd, &rc)) return false;
    const std::vector<uint32_t> pixels = ReadPixels(CWindowDC(nullptr), rc);
    return !pixels.empty() && WritePng(strPath, rc.right - rc.left, rc.bottom - rc.top, pixels);
}

const UINT WM_CAPTURE_CALL = RegisterWindowMessageW(L"KlvTestScreenshotCall");

// Runs the call that a message of WM_CAPTURE_CALL carries, on the thread the message is sent to.
LRESULT CALLBACK CaptureCallHook(int nCode, WPARAM wParam, LPARAM lParam) {
    const auto* pMessage = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (nCode == HC_ACTION && pMessage->message == WM_CAPTURE_CALL) {
        (*reinterpret_cast<const std::function<void()>*>(pMessage->lParam))();
    }
    return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

// Runs fn on the thread of a window of this process (through a hook of the messages sent to
// it), else on this thread. Wine's read of the screen from a thread with no windows, while
// another thread of the process shows some, now and then never returns.
bool OnWindowThread(HWND hWnd, const std::function<void()>& fn) {
    DWORD dwProcessId = 0;
    const DWORD dwThreadId = hWnd ? GetWindowThreadProcessId(hWnd, &dwProcessId) : 0;
    if (dwProcessId != GetCurrentProcessId() || dwThreadId == GetCurrentThreadId()) {
        fn();
        return true;
    }
    HHOOK hHook = SetWindowsHookExW(WH_CALLWNDPROC, CaptureCallHook, nullptr, dwThreadId);
    if (!hHook) return false;
    DWORD_PTR dwResult = 0;
    const bool bSent = SendMessageTimeoutW(hWnd, WM_CAPTURE_CALL, 0, reinterpret_cast<LPARAM>(&fn), SMTO_NORMAL, 15000,
                                           &dwResult) != 0;
    UnhookWindowsHookEx(hHook);
    return bSent;
}

}  // namespace

bool SaveScreenshot(const std::wstring& strName, HWND hWnd) {
    const std::wstring strPath = ScreenshotDir() + L"\\" + strName;
    DeleteFileW(strPath.c_str());
    bool bSaved = false;
    return OnWindowThread(hWnd, [&] { bSaved = CaptureScreenArea(strPath, hWnd); }) && bSaved;
}

}  // namespace klvtest
