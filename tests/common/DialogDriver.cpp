/*
 * Drives real dialogs from a test: Run calls the code that shows a dialog on the current thread,
 * while a second thread plays the user and a watchdog thread enforces a deadline. The driver
 * thread reaches the dialog's thread through a hidden message-only window, whose procedure runs
 * functions, answers flush requests and aborts dialogs there. Two events tie the threads together:
 * one says that the tested call has returned, the other that the whole run is over. Input helpers
 * post messages and return without waiting for them to be handled.
 */
#include "DialogDriver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "CWorkerThread.h"
#include "DcPixels.h"
#include "GdiObjects.h"

namespace klvtest {

namespace {
const UINT WM_INVOKE = WM_APP + 0x71;
const UINT WM_ABORT = WM_APP + 0x72;
const UINT WM_FLUSH = WM_APP + 0x73;
const wchar_t INVOKER_CLASS[] = L"KlvTestInvoker";
const DWORD ABORT_GRACE_MS = 5000;
const int ABORT_CODE = -2;

struct FindDialog {
    LPCWSTR lpszTitle;
    HWND hFound;
};

// Returning TRUE goes on to the next window, FALSE stops at the first match. #32770 is the
// system's dialog class, and a null title accepts any visible dialog.
BOOL CALLBACK FindDialogProc(HWND hWnd, LPARAM lParam) {
    auto* pFind = reinterpret_cast<FindDialog*>(lParam);
    wchar_t szClass[16] = {};
    GetClassNameW(hWnd, szClass, 16);
    if (lstrcmpW(szClass, L"#32770") != 0 || !IsWindowVisible(hWnd)) return TRUE;
    if (pFind->lpszTitle) {
        wchar_t szTitle[256] = {};
        GetWindowTextW(hWnd, szTitle, 256);
        if (lstrcmpW(szTitle, pFind->lpszTitle) != 0) return TRUE;
    }
    pFind->hFound = hWnd;
    return FALSE;
}

BOOL CALLBACK EndDialogProc(HWND hWnd, LPARAM) {
    wchar_t szClass[16] = {};
    GetClassNameW(hWnd, szClass, 16);
    if (lstrcmpW(szClass, L"#32770") == 0) EndDialog(hWnd, ABORT_CODE);
    return TRUE;
}

LPARAM PointParam(int x, int y) { return MAKELPARAM(x, y); }

// Waits for a thread to end while handling the messages that other threads send to this one
// (the thread may wait on them); false when it has not ended within the time.
bool WaitHandlingSentMessages(HANDLE hThread, DWORD dwTimeoutMs) {
    const DWORD dwStart = GetTickCount();
    // Waits in slices of at most 100 ms so that the time limit is checked even when no message
    // comes.
    while (MsgWaitForMultipleObjects(1, &hThread, FALSE, 100, QS_SENDMESSAGE) != WAIT_OBJECT_0) {
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // handles sent messages only
        // Unsigned subtraction gives the right span even when the tick count wraps around.
        if (GetTickCount() - dwStart > dwTimeoutMs) return false;
    }
    return true;
}
}  // namespace

COLORREF Capture::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_cx || y >= m_cy) return CLR_INVALID;
    const uint32_t p = m_pixels[static_cast<size_t>(y) * m_cx + x];
    // The pixel holds red in bits 16 to 23 but a COLORREF holds it in the lowest byte, so the
    // parts are swapped: 0x00FF8000 becomes RGB(255, 128, 0), which is 0x000080FF.
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// Searches a square around the point: a radius of 1 tests 9 pixels. Points outside the capture
// give CLR_INVALID, so they match no real colour.
bool Capture::Near(int x, int y, COLORREF cr, int iRadius) const {
    for (int dy = -iRadius; dy <= iRadius; ++dy)
        for (int dx = -iRadius; dx <= iRadius; ++dx)
            if (At(x + dx, y + dy) == cr) return true;
    return false;
}

Capture CaptureClient(HWND hWnd) {
    Capture cap;
    RECT rc;
    if (!GetClientRect(hWnd, &rc)) return cap;
    cap.m_pixels = ReadPixels(CWindowDC(hWnd), rc);
    // The size is set only when pixels were read, so At returns CLR_INVALID everywhere on a failed
    // capture.
    if (!cap.m_pixels.empty()) {
        cap.m_cx = rc.right;
        cap.m_cy = rc.bottom;
    }
    return cap;
}

DialogDriver::DialogDriver(DWORD dwDeadlineMs) : m_dwDeadlineMs(dwDeadlineMs) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = InvokerProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = INVOKER_CLASS;
    RegisterClassW(&wc);  // fails harmlessly when already registered
    // The constructing thread counts as the dialog thread and owns the invoker window, so the
    // object must be created on the thread that later calls Run.
    m_dwUiThread = GetCurrentThreadId();
    m_hInvoker = CreateWindowExW(0, INVOKER_CLASS, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    m_hUiDone.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    m_hRunReturned.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

DialogDriver::~DialogDriver() {
    if (m_hInvoker) DestroyWindow(m_hInvoker);
}

LRESULT CALLBACK DialogDriver::InvokerProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // The function is passed by address, not copied, and has to stay alive until the call is done.
    if (uMsg == WM_INVOKE) {
        (*reinterpret_cast<const std::function<void()>*>(lParam))();
        return 1;
    }
    if (uMsg == WM_FLUSH) {
        SetEvent(reinterpret_cast<HANDLE>(lParam));
        return 0;
    }
    if (uMsg == WM_ABORT) {
        EndAllDialogs();
        return 0;
    }
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// Must run on the dialog thread, as it works on the current thread's windows and queue; the
// watchdog therefore posts WM_ABORT instead of calling it.
void DialogDriver::EndAllDialogs() {
    EnumThreadWindows(GetCurrentThreadId(), EndDialogProc, 0);
    // A dialog with a message loop of its own (a modeless one) ends when its loop gets WM_QUIT.
    PostThreadMessageW(GetCurrentThreadId(), WM_QUIT, static_cast<WPARAM>(ABORT_CODE), 0);
}

void DialogDriver::DriverMain(void* pContext) {
    auto* pThis = static_cast<DialogDriver*>(pContext);
    (*pThis->m_pDrive)(*pThis);
}

// Works in two stages. After the deadline it asks the dialog thread to end its dialogs, and if
// that thread still does not finish within ABORT_GRACE_MS, it ends the process so that the test
// program cannot hang.
void DialogDriver::WatchdogMain(void* pContext) {
    auto* pThis = static_cast<DialogDriver*>(pContext);
    if (WaitForSingleObject(pThis->m_hUiDone.Get(), pThis->m_dwDeadlineMs) == WAIT_OBJECT_0) return;
    pThis->m_bTimedOut = true;
    PostMessageW(pThis->m_hInvoker, WM_ABORT, 0, 0);
    if (WaitForSingleObject(pThis->m_hUiDone.Get(), ABORT_GRACE_MS) == WAIT_OBJECT_0) return;
    std::fprintf(stderr, "dialog thread hung past the deadline of %lu ms: ending the test program\n",
                 static_cast<unsigned long>(pThis->m_dwDeadlineMs));
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
}

int DialogDriver::Run(const std::function<int()>& run, const std::function<void(DialogDriver&)>& drive) {
    m_pDrive = &drive;
    m_bTimedOut = false;
    // Both events are manual-reset, so they are cleared here before the threads start; otherwise a
    // second Run would look finished at once.
    ResetEvent(m_hUiDone.Get());
    ResetEvent(m_hRunReturned.Get());
    CWorkerThread watchdog;
    CWorkerThread driver;
    watchdog.Start(WatchdogMain, this);
    driver.Start(DriverMain, this);
    const int iResult = run();
    SetEvent(m_hRunReturned.Get());
    // The driver may still wait on this thread: keep handling sent messages until it ends.
    if (driver.HasThread() && !WaitHandlingSentMessages(driver.Handle(), m_dwDeadlineMs)) {
        ADD_FAILURE() << "driver thread did not end";
        driver.Detach();
    }
    // Set only after the wait for the driver, so the watchdog also covers that wait.
    SetEvent(m_hUiDone.Get());
    watchdog.Join();
    if (m_bTimedOut) {
        MSG msg;
        // Takes out a WM_QUIT that the abort left in the queue; it would end the next message loop
        // on this thread.
        while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
        ADD_FAILURE() << "dialog did not end within " << m_dwDeadlineMs << " ms";
    }
    return iResult;
}

HWND DialogDriver::WaitForDialog(LPCWSTR lpszTitle, DWORD dwTimeoutMs) {
    FindDialog find{lpszTitle, nullptr};
    PumpUntil(
        [&] {
            // Once run has returned, no dialog of its own will come: a call that shows none
            // needs no wait for the time to pass.
            const bool bReturned = WaitForSingleObject(m_hRunReturned.Get(), 0) == WAIT_OBJECT_0;
            // Cleared on each round, so a dialog found earlier but closed since is not returned.
            find.hFound = nullptr;
            EnumThreadWindows(m_dwUiThread, FindDialogProc, reinterpret_cast<LPARAM>(&find));
            return find.hFound != nullptr || bReturned;
        },
        dwTimeoutMs);
    return find.hFound;
}

HWND DialogDriver::WaitForProcessDialog(DWORD dwProcessId, LPCWSTR lpszTitle, DWORD dwTimeoutMs) {
    HWND hFound = nullptr;
    PumpUntil(
        [&] {
            hFound = nullptr;
            // Goes through the top-level dialogs of all processes and keeps those of the given
            // one; with several matches the last one found wins.
            for (HWND h = FindWindowW(L"#32770", lpszTitle); h; h = FindWindowExW(nullptr, h, L"#32770", lpszTitle)) {
                DWORD dwOwner = 0;
                GetWindowThreadProcessId(h, &dwOwner);
                if (dwOwner == dwProcessId && IsWindowVisible(h)) hFound = h;
            }
            return hFound != nullptr;
        },
        dwTimeoutMs);
    return hFound;
}

// Blocks until the function has run on the dialog thread, which works inside a modal dialog too
// because its loop handles sent messages. False means a failure or a timeout.
bool DialogDriver::OnUiThread(const std::function<void()>& fn, DWORD dwTimeoutMs) {
    DWORD_PTR dwResult = 0;
    return SendMessageTimeoutW(m_hInvoker, WM_INVOKE, 0, reinterpret_cast<LPARAM>(&fn), SMTO_NORMAL, dwTimeoutMs,
                               &dwResult) != 0;
}

// Messages posted to one thread are taken in order, so when WM_FLUSH arrives, those posted before
// it have been taken off the queue.
bool DialogDriver::Flush(DWORD dwTimeoutMs) {
    HANDLE hDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!hDone) return false;
    bool bDone = PostMessageW(m_hInvoker, WM_FLUSH, 0, reinterpret_cast<LPARAM>(hDone)) &&
                 WaitForSingleObject(hDone, dwTimeoutMs) == WAIT_OBJECT_0;
    if (bDone) CloseHandle(hDone);  // else the late message may still set it: left open
    return bDone;
}

bool DialogDriver::EnterSystemLoop(HWND hWnd, SystemLoop loop, DWORD dwTimeoutMs) {
    const bool bMove = loop == SystemLoop::Move;
    // Posted, not sent, because a sent command would not return until the move or menu loop ended.
    // SC_KEYMENU with a space opens the window menu.
    if (!PostMessageW(hWnd, WM_SYSCOMMAND, bMove ? SC_MOVE : SC_KEYMENU, bMove ? 0 : L' ')) return false;
    return PumpUntil(
        [&] {
            GUITHREADINFO info{};
            info.cbSize = sizeof info;
            if (!GetGUIThreadInfo(m_dwUiThread, &info)) return false;
            return bMove ? (info.flags & GUI_INMOVESIZE) && info.hwndMoveSize == hWnd
                         : (info.flags & GUI_INMENUMODE) && info.hwndMenuOwner == hWnd;
        },
        dwTimeoutMs);
}

bool DialogDriver::QueueForgedAhead(HWND hWnd, UINT uMsg, LPARAM lForged, const std::function<void()>& post) {
    bool bQueued = false;
    OnUiThread(
        [&] {
            // The forged message comes from another thread, and the join makes sure it is queued
            // before post() causes the real one.
            std::thread([&] { PostMessageW(hWnd, uMsg, 0, lForged); }).join();
            post();
            // The window's messages of the kind are taken off the queue as they come, the others
            // left there, until both are held.
            std::vector<MSG> held;
            // Shorter than the 10000 ms given to OnUiThread, so the loop gives up before the
            // caller does.
            const ULONGLONG deadline = GetTickCount64() + 8000;
            for (MSG msg; held.size() < 2 && GetTickCount64() < deadline;) {
                while (PeekMessageW(&msg, hWnd, uMsg, uMsg, PM_REMOVE)) held.push_back(msg);
                if (held.size() < 2) MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_POSTMESSAGE);
            }
            // Put back in the order they were taken, so the window meets the forged message first.
            for (const MSG& m : held) PostMessageW(m.hwnd, m.message, m.wParam, m.lParam);
            bQueued = held.size() == 2 && held[0].lParam == lForged;
        },
        10000);
    return bQueued;
}

Capture DialogDriver::CaptureWindow(HWND hWnd) {
    Capture cap;
    OnUiThread([&] {
        // Paints what is still waiting to be drawn, children included, so the capture does not
        // show stale content. Nothing new is invalidated.
        RedrawWindow(GetAncestor(hWnd, GA_ROOT), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        cap = CaptureClient(hWnd);
    });
    return cap;
}

std::wstring DialogDriver::Text(HWND hWnd) {
    // Longer text is cut to 1023 characters plus the terminator.
    wchar_t szText[1024] = {};
    GetWindowTextW(hWnd, szText, 1024);
    return szText;
}

void DialogDriver::Click(HWND hWnd, int x, int y) {
    MouseDown(hWnd, x, y);
    MouseUp(hWnd, x, y);
}

void DialogDriver::MouseDown(HWND hWnd, int x, int y) {
    PostMessageW(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, PointParam(x, y));
}
// Reports the left button as held, so the window sees a drag.
void DialogDriver::MouseMove(HWND hWnd, int x, int y) {
    PostMessageW(hWnd, WM_MOUSEMOVE, MK_LBUTTON, PointParam(x, y));
}
void DialogDriver::MouseUp(HWND hWnd, int x, int y) { PostMessageW(hWnd, WM_LBUTTONUP, 0, PointParam(x, y)); }

void DialogDriver::KeyDown(HWND hWnd, UINT vk, bool bRepeat) {
    // Builds the key data as Windows does: repeat count 1 in the low word, the scan code from bit
    // 16, and bit 30 for a key that was already down. A scan code of 0x1C gives 0x001C0001, or
    // 0x401C0001 as a repeat.
    const LPARAM lParam =
        1 | (static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16) | (bRepeat ? (1 << 30) : 0);
    PostMessageW(hWnd, WM_KEYDOWN, vk, lParam);
}

void DialogDriver::KeyUp(HWND hWnd, UINT vk) {
    // A release also sets bits 30 and 31, so scan code 0x1C gives 0xC01C0001.
    const LPARAM lParam = 1 | (static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16) | (1 << 30) | (1u << 31);
    PostMessageW(hWnd, WM_KEYUP, vk, lParam);
}

// Posts the notification straight to the dialog, so the button itself is bypassed and its enabled
// state plays no part.
void DialogDriver::PressButton(HWND hDlg, int iId) {
    PostMessageW(hDlg, WM_COMMAND, MAKEWPARAM(iId, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(hDlg, iId)));
}

}  // namespace klvtest
