// The display's picture of a window (klvtest::CaptureScreen, under SaveScreenshot) shows the
// window and its child painted, though their paints were still queued when it was asked for:
// the window's thread had handled nothing but sent messages since it showed them. Of a window
// that reaches past the screen's edge it shows the part on the screen.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "DialogDriver.h"
#include "GdiObjects.h"
#include "Owners.h"
#include "Screenshot.h"

using klvtest::Capture;

namespace {

// Static colours, shown exactly at any depth.
constexpr COLORREF kFrameColour = RGB(255, 0, 0);
constexpr COLORREF kChildColour = RGB(0, 0, 255);
constexpr SIZE kWindowSize{200, 120};
constexpr POINT kWindowPlace{40, 40};
constexpr RECT kChildRect{50, 30, 130, 70};  // in the window's client area

std::atomic<int> g_paints{0};

// Fills what it paints with the colour in its user data; erases nothing, so that only a paint
// shows the colour.
LRESULT CALLBACK SolidPaintProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        const CPaintDC dc(hWnd);
        const CBrush brush(CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrW(hWnd, GWLP_USERDATA))));
        RECT rc;
        GetClientRect(hWnd, &rc);
        FillRect(dc, &rc, brush.Get());
        ++g_paints;
        return 0;
    }
    default: return DefWindowProcW(hWnd, uMsg, wParam, lParam);
    }
}

// A borderless top-level window with a child, each painting its own colour, shown on the
// calling thread and destroyed with the object.
class SolidWindow {
public:
    explicit SolidWindow(POINT ptPlace = kWindowPlace) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = SolidPaintProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"KlvScreenshotSolid";
        RegisterClassW(&wc);  // fails harmlessly when already registered
        m_hWnd = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, ptPlace.x, ptPlace.y, kWindowSize.cx,
                                 kWindowSize.cy, nullptr, nullptr, wc.hInstance, nullptr);
        m_hChild = CreateWindowExW(0, wc.lpszClassName, L"", WS_CHILD | WS_VISIBLE, kChildRect.left, kChildRect.top,
                                   kChildRect.right - kChildRect.left, kChildRect.bottom - kChildRect.top, m_hWnd,
                                   nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, kFrameColour);
        SetWindowLongPtrW(m_hChild, GWLP_USERDATA, kChildColour);
        ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
    }
    ~SolidWindow() {
        if (m_hWnd) DestroyWindow(m_hWnd);
    }
    SolidWindow(const SolidWindow&) = delete;
    SolidWindow& operator=(const SolidWindow&) = delete;
    HWND Get() const { return m_hWnd; }
    bool Ok() const { return m_hWnd && m_hChild; }

private:
    HWND m_hWnd = nullptr;
    HWND m_hChild = nullptr;
};

// The window's colour around the child, the child's inside it, in every pixel of the window's
// upper cyShown rows.
void ExpectPainted(const Capture& cap, int cyShown = kWindowSize.cy) {
    ASSERT_EQ(cap.Width(), kWindowSize.cx);
    ASSERT_EQ(cap.Height(), cyShown);
    int iWrong = 0;
    for (int y = 0; y < cap.Height(); ++y) {
        for (int x = 0; x < cap.Width(); ++x) {
            const POINT pt{x, y};
            const COLORREF crExpected = PtInRect(&kChildRect, pt) ? kChildColour : kFrameColour;
            if (cap.At(x, y) != crExpected && ++iWrong <= 3) {
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << cap.At(x, y) << " instead of "
                              << crExpected;
            }
        }
    }
    EXPECT_EQ(0, iWrong) << "pixels not painted";
}

// The window on the test's own thread, which never handles a message before the picture.
TEST(Screenshot, ShowsAWindowOfItsOwnThreadPainted) {
    g_paints = 0;
    const SolidWindow window;
    ASSERT_TRUE(window.Ok());
    ASSERT_EQ(0, g_paints.load()) << "the window painted before the picture was asked for";
    ExpectPainted(klvtest::CaptureScreen(window.Get()));
}

// The window on a thread that handles only sent messages (the picture is taken there) until the
// test ends: its paints stay queued.
TEST(Screenshot, ShowsAWindowOfAnotherThreadPainted) {
    g_paints = 0;
    const CScopedHandle shown(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const CScopedHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(shown.IsValid() && done.IsValid());
    HWND hWnd = nullptr;
    std::thread windowThread([&] {
        const SolidWindow window;
        hWnd = window.Ok() ? window.Get() : nullptr;
        SetEvent(shown.Get());
        const HANDLE hDone = done.Get();
        while (MsgWaitForMultipleObjects(1, &hDone, FALSE, INFINITE, QS_SENDMESSAGE) != WAIT_OBJECT_0) {
            MSG msg;
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
    });
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(shown.Get(), 5000));
    if (hWnd) {
        EXPECT_EQ(0, g_paints.load()) << "the window painted before the picture was asked for";
        ExpectPainted(klvtest::CaptureScreen(hWnd));
    } else {
        ADD_FAILURE() << "no window";
    }
    SetEvent(done.Get());
    windowThread.join();
}

// A window whose lower half is past the screen's bottom edge: the upper half, as the display
// shows it.
TEST(Screenshot, ShowsThePartOfAWindowOnTheScreen) {
    const int cyShown = kWindowSize.cy / 2;
    const SolidWindow window({kWindowPlace.x, GetSystemMetrics(SM_CYSCREEN) - cyShown});
    ASSERT_TRUE(window.Ok());
    ExpectPainted(klvtest::CaptureScreen(window.Get()), cyShown);
}

}  // namespace
