#include "TrayWndProc.h"

#include <iterator>

#include "CBaseDlg.h"
#include "CMainFrame.h"
#include "DebugLog.h"
#include "WindowLink.h"

namespace {

using Handler = void (*)(CMainFrame& frame, WPARAM wParam, LPARAM lParam);

struct MessageHandler {
    UINT uMsg;
    Handler handler;
};

// Ends the program's message loop, whose end is the program's end. A message box of the program
// that runs meanwhile (its owner ended inside it) posts the quit again when a system loop on the
// box dropped it.
void EndProgramLoop() { CBaseDlg::EndThreadLoop(0); }

void OnDestroy(CMainFrame& frame, WPARAM, LPARAM) {
    frame.CheckUtyCall();
    frame.DestroyWindow();
    EndProgramLoop();
}

void OnClose(CMainFrame&, WPARAM, LPARAM) { WriteDebugLog(L"WM_CLOSE"); }

void OnDrawItem(CMainFrame& frame, WPARAM, LPARAM lParam) {
    if (lParam) frame.OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
}

void OnMeasureItem(CMainFrame& frame, WPARAM, LPARAM lParam) {
    if (lParam) frame.OnMeasureItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
}

void OnCommand(CMainFrame& frame, WPARAM wParam, LPARAM) { frame.OnCommand(LOWORD(wParam)); }

void OnTimer(CMainFrame& frame, WPARAM wParam, LPARAM) { frame.OnTimer(wParam); }

void OnTrayNotify(CMainFrame& frame, WPARAM, LPARAM lParam) { frame.OnTrayNotify(lParam); }

void OnIconChange(CMainFrame& frame, WPARAM, LPARAM) { frame.OnIconChange(); }

constexpr MessageHandler kHandlers[] = {
    {WM_DESTROY, OnDestroy},
    {WM_CLOSE, OnClose},
    {WM_DRAWITEM, OnDrawItem},
    {WM_MEASUREITEM, OnMeasureItem},
    {WM_COMMAND, OnCommand},
    {WM_TIMER, OnTimer},
    {WM_TRAYICON_NOTIFY, OnTrayNotify},
    {WM_TRAYICON_CHANGE, OnIconChange},
};

// The message that the shell sends to every top-level window when its taskbar is created.
UINT TaskbarCreatedMessage() {
    static const UINT uMsg = RegisterWindowMessageW(L"TaskbarCreated");
    return uMsg;
}

CMainFrame* FrameOf(HWND hWnd) { return AttachedObject<CMainFrame>(hWnd); }

}  // namespace

LRESULT CALLBACK TrayWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        AttachToWindow(hWnd, static_cast<CMainFrame*>(create->lpCreateParams));
    }
    if (CMainFrame* frame = FrameOf(hWnd)) {
        for (const MessageHandler& h : kHandlers) {
            if (h.uMsg == uMsg) {
                h.handler(*frame, wParam, lParam);
                break;
            }
        }
        if (uMsg != 0 && uMsg == TaskbarCreatedMessage()) frame->OnTaskbarCreated();
        if (uMsg == WM_NCDESTROY) DetachFromWindow(hWnd);
        // The one message whose answer the sender reads: the default handling has none.
        if (uMsg == WM_COPYDATA) {
            DefWindowProcW(hWnd, uMsg, wParam, lParam);
            return frame->OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
        }
    }
    // Every message goes on to the default handling after it was handled.
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}
