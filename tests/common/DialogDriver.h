// GUI-test harness: the dialog runs on the test's main thread while a driver thread finds it,
// reads its controls and pixels, sends clicks and keys and closes it. A deadline ends a hung
// dialog (every dialog of the thread is ended and the loop quit) and fails the test; when even
// that does not bring the main thread back, the process ends so that CI never hangs.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "MessagePump.h"
#include "Owners.h"

namespace klvtest {

// Pixels of a window's client area (or of what the display shows of a window), captured as
// 32-bit RGB.
class Capture {
public:
    int Width() const { return m_cx; }
    int Height() const { return m_cy; }
    // COLORREF of a pixel; CLR_INVALID outside the capture.
    COLORREF At(int x, int y) const;
    // Whether any pixel within iRadius of (x, y) has the colour.
    bool Near(int x, int y, COLORREF cr, int iRadius = 1) const;
    bool Empty() const { return m_pixels.empty(); }
    // Height rows of Width() BGRX values, top row first.
    const std::vector<uint32_t>& Pixels() const { return m_pixels; }

private:
    friend Capture CaptureClient(HWND);
    friend Capture CaptureScreen(HWND);
    int m_cx = 0, m_cy = 0;
    std::vector<uint32_t> m_pixels;
};

// Captures a window's client area (call on the window's thread, e.g. through OnUiThread).
Capture CaptureClient(HWND hWnd);

class DialogDriver {
public:
    explicit DialogDriver(DWORD dwDeadlineMs = 15000);
    ~DialogDriver();
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    // Runs `run` (it shows the dialog and returns when the dialog has ended) on this thread and
    // `drive` on a driver thread. Returns run's result; after the deadline the test fails.
    int Run(const std::function<int()>& run, const std::function<void(DialogDriver&)>& drive);

    // ---- for the driver thread ----
    // The first visible top-level dialog (class #32770) of the dialog thread, with the title
    // when one is given; null when none appears in time or run returns without one.
    HWND WaitForDialog(LPCWSTR lpszTitle = nullptr, DWORD dwTimeoutMs = 5000);
    // Waits for a visible dialog with the title shown by another process; null when none
    // appears within the time.
    static HWND WaitForProcessDialog(DWORD dwProcessId, LPCWSTR lpszTitle, DWORD dwTimeoutMs);
    // Runs fn on the dialog thread (sent to a helper window that the dialog's loop dispatches).
    bool OnUiThread(const std::function<void()>& fn, DWORD dwTimeoutMs = 5000);
    // The client pixels of a window after it has painted everything pending.
    Capture CaptureWindow(HWND hWnd);
    static std::wstring Text(HWND hWnd);
    static std::wstring ItemText(HWND hDlg, int iId) { return Text(GetDlgItem(hDlg, iId)); }
    // Posted input: a left click at client (x, y); a key press or release (repeat sets bit 30).
    static void Click(HWND hWnd, int x, int y);
    static void MouseDown(HWND hWnd, int x, int y);
    static void MouseMove(HWND hWnd, int x, int y);
    static void MouseUp(HWND hWnd, int x, int y);
    static void KeyDown(HWND hWnd, UINT vk, bool bRepeat = false);
    static void KeyUp(HWND hWnd, UINT vk);
    // Posts BN_CLICKED of a button of the dialog.
    static void PressButton(HWND hDlg, int iId);
    // The system's modal loops that a window's system commands run on the dialog thread.
    enum class SystemLoop { Move, Menu };
    // Posts the system command of the loop (SC_MOVE; SC_KEYMENU with a space, the system menu)
    // to a window of the dialog thread and waits until the thread runs that loop for it.
    bool EnterSystemLoop(HWND hWnd, SystemLoop loop, DWORD dwTimeoutMs = 5000);
    // Waits until the messages posted to the dialog thread so far have been handled (posted
    // messages keep their order; sent ones, as OnUiThread uses, overtake them).
    bool Flush(DWORD dwTimeoutMs = 5000);
    // A forged message just ahead of the real sender's own: the dialog thread is held while
    // another thread posts (uMsg, 0, lForged) to the window and post makes the real sender post
    // the same message; the thread takes both from its queue and puts them back in the order
    // they came. TRUE when both were queued, the forged one first.
    bool QueueForgedAhead(HWND hWnd, UINT uMsg, LPARAM lForged, const std::function<void()>& post);

    bool TimedOut() const { return m_bTimedOut; }

private:
    static LRESULT CALLBACK InvokerProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    static void DriverMain(void* pContext);
    static void WatchdogMain(void* pContext);
    static void EndAllDialogs();

    DWORD m_dwDeadlineMs;
    DWORD m_dwUiThread = 0;
    HWND m_hInvoker = nullptr;
    CScopedHandle m_hUiDone;
    CScopedHandle m_hRunReturned;  // set once run has returned
    volatile bool m_bTimedOut = false;
    const std::function<void(DialogDriver&)>* m_pDrive = nullptr;
};

}  // namespace klvtest
