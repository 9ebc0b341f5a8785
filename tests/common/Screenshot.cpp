#include "Screenshot.h"

#include <cstdint>
#include <functional>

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
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    if (width <= 0 || height <= 0) return false;

    // The screen's pixels go into a top-down 32-bit section, whatever the display's depth.
    CWindowDC screen(nullptr);
    CMemoryDC memory(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* pvBits = nullptr;
    CBitmap bitmap(CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &pvBits, nullptr, 0));
    if (!screen.Get() || !memory.Get() || !bitmap || !pvBits) return false;
    {
        CSelectObject select(memory, bitmap);
        if (!BitBlt(memory, 0, 0, width, height, screen, rc.left, rc.top, SRCCOPY)) return false;
    }
    GdiFlush();
    return WritePng(strPath, width, height,
                    std::span(static_cast<const uint32_t*>(pvBits), static_cast<size_t>(width) * height));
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
