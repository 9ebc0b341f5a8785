#include "Screenshot.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "DcPixels.h"
#include "DialogDriver.h"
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

const UINT WM_CAPTURE_CALL = RegisterWindowMessageW(L"KlvTestScreenshotCall");

// Runs the call that a message of WM_CAPTURE_CALL carries, on the thread the message is sent to.
LRESULT CALLBACK CaptureCallHook(int nCode, WPARAM wParam, LPARAM lParam) {
    const auto* pMessage = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (nCode == HC_ACTION && pMessage->message == WM_CAPTURE_CALL) {
        (*reinterpret_cast<const std::function<void()>*>(pMessage->lParam))();
    }
    return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

bool OfThisProcess(HWND hWnd) {
    DWORD dwProcessId = 0;
    return hWnd && GetWindowThreadProcessId(hWnd, &dwProcessId) && dwProcessId == GetCurrentProcessId();
}

// Runs fn on the thread of a window of this process (through a hook of the messages sent to
// it), else on this thread. Wine's read of the screen from a thread with no windows, while
// another thread of the process shows some, now and then never returns.
bool OnWindowThread(HWND hWnd, const std::function<void()>& fn) {
    const DWORD dwThreadId = OfThisProcess(hWnd) ? GetWindowThreadProcessId(hWnd, nullptr) : 0;
    if (!dwThreadId || dwThreadId == GetCurrentThreadId()) {
        fn();
        return true;
    }
    const CHookOwner hook(SetWindowsHookExW(WH_CALLWNDPROC, CaptureCallHook, nullptr, dwThreadId));
    if (!hook.IsValid()) return false;
    DWORD_PTR dwResult = 0;
    return SendMessageTimeoutW(hWnd, WM_CAPTURE_CALL, 0, reinterpret_cast<LPARAM>(&fn), SMTO_NORMAL, 15000,
                               &dwResult) != 0;
}

// Paints the window's frame, client area and children now, and shows the result on the display.
// A window just shown, or a child just made, shown or changed, paints only once its thread finds
// nothing else in its queue, so until then the display shows the window's frame with an empty or
// half-drawn client area. Wine keeps what a process draws in buffers of its own, which reach the
// display when a thread of the process waits, else only now and then: a wait of no time after the
// paints takes them there.
void PaintNow(HWND hWnd) {
    RedrawWindow(hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    MsgWaitForMultipleObjectsEx(0, nullptr, 0, 0, 0);
}

// The display's area. Wine reads an area that reaches past it as black throughout.
RECT ScreenRect() {
    const int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return {x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN), y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

// The display's pixels of the area once a window of another process shows there painted. Its
// paints are sent to it and done before RedrawWindow returns, but what it drew reaches the display
// only when one of its threads waits, which no call of this process can see: the area is read
// until three reads a moment apart agree (within a bound).
std::vector<uint32_t> ReadSettledPaint(HWND hWnd, const RECT& rc) {
    RedrawWindow(hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    constexpr int kReads = 50;
    constexpr int kAgreeing = 3;
    constexpr DWORD kApartMs = 100;
    std::vector<uint32_t> pixels = ReadPixels(CWindowDC(nullptr), rc);
    int iAgreeing = 1;
    for (int i = 0; i < kReads && !pixels.empty() && iAgreeing < kAgreeing; ++i) {
        Sleep(kApartMs);
        std::vector<uint32_t> next = ReadPixels(CWindowDC(nullptr), rc);
        iAgreeing = next == pixels ? iAgreeing + 1 : 1;
        pixels = std::move(next);
    }
    return pixels;
}

}  // namespace

Capture CaptureScreen(HWND hWnd) {
    Capture cap;
    OnWindowThread(hWnd, [&] {
        const RECT rcScreen = ScreenRect();
        RECT rc = rcScreen;
        if (hWnd && (!GetWindowRect(hWnd, &rc) || !IntersectRect(&rc, &rc, &rcScreen))) return;
        if (OfThisProcess(hWnd)) {
            PaintNow(hWnd);
            cap.m_pixels = ReadPixels(CWindowDC(nullptr), rc);
        } else {
            cap.m_pixels = hWnd ? ReadSettledPaint(hWnd, rc) : ReadPixels(CWindowDC(nullptr), rc);
        }
        if (cap.m_pixels.empty()) return;
        cap.m_cx = rc.right - rc.left;
        cap.m_cy = rc.bottom - rc.top;
    });
    return cap;
}

bool SaveScreenshot(const std::wstring& strName, HWND hWnd) {
    const std::wstring strPath = ScreenshotDir() + L"\\" + strName;
    DeleteFileW(strPath.c_str());
    const Capture cap = CaptureScreen(hWnd);
    return !cap.Empty() && WritePng(strPath, cap.Width(), cap.Height(), cap.Pixels());
}

}  // namespace klvtest
