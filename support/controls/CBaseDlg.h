// Base of the system's dialogs: runs a dialog from a template of the resource library, modal or
// modeless with a message loop of its own, attaches the object to the window, replaces the
// dialog font on double-byte systems, centres the dialog (unless it asks not to be) and hands
// every message to the derived class's WindowProc.
#pragma once
#include <windows.h>

#include "GdiObjects.h"

class CBaseDlg {
public:
    virtual ~CBaseDlg() = default;
    CBaseDlg(const CBaseDlg&) = delete;
    CBaseDlg& operator=(const CBaseDlg&) = delete;

    // RunModeless or RunModal, whichever the dialog is.
    virtual int Run() = 0;
    virtual INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) = 0;
    // Called on WM_INITDIALOG before anything else: subclass controls, read the template.
    virtual void AttachControls(HWND hWnd);
    // TRUE when the message was handled and must not be dispatched (modeless loop only).
    virtual BOOL PreTranslateMessage(MSG* pMsg);

    // The result of a dialog whose loop ended because a modeless loop around it on the same
    // thread is ending (its end was asked before this dialog's own end, if any), or because a
    // WM_QUIT for the thread's own loop came (the host's, or a program's): nothing the dialog
    // did counts.
    static constexpr int kEndedFromOutside = -3;

    // Runs modeless: the parent is disabled while the loop runs. Returns the code given to
    // EndModeless, -1 when the dialog cannot start, or kEndedFromOutside. A loop whose WM_QUIT
    // belongs to a loop around it passes the WM_QUIT on, so that the outer loop ends as well.
    // The loop also ends, on its records, after any message that asked its end: a system move
    // loop inside it may have taken the WM_QUIT. A WM_QUIT that no loop of the base asked for is
    // the thread's own loop's: every loop of the base ends on it, the outermost returns its code
    // and posts it again once it is over, as a modal loop of the system does.
    int RunModeless();
    // The only way a modeless dialog ends itself, also from WM_INITDIALOG: EndDialog (code) and
    // the end of its loop. The thread's loops keep which of them asked to end; one WM_QUIT wakes
    // them, and a quit already pending is posted again with its own code (a system loop may
    // have taken it). A menu that the thread tracks is ended, and so are the message boxes
    // (RunMessageBox) inside the loop.
    void EndModeless(int iCode);
    // DialogBoxParamW; -1 when there is no template or no module; kEndedFromOutside when a
    // modeless loop around the dialog began to end while it ran (its WM_QUIT ends the dialog) or
    // was ending already (the dialog is then not shown), and when a WM_QUIT for the thread's own
    // loop ended it: that quit is posted once again, for the modeless loops around, which then all
    // end, and after the outermost of them for the thread's own loop.
    int RunModal();
    // MessageBoxW inside the thread's modeless loops: the end of a loop it runs inside closes
    // the box, also while the user moves it or has its menu open. The box's answer, or
    // kEndedFromOutside when such an end closed it or was already under way (the box is then not
    // shown), or when a WM_QUIT for the thread's own loop closed it (passed on as by RunModal).
    // Every message box of the library and the tray program runs through here.
    static int RunMessageBox(HWND hOwner, LPCWSTR lpszText, LPCWSTR lpszCaption, UINT uType);
    // Ends the thread's own message loop (not a loop of the base) with the code: PostQuitMessage.
    // A system loop inside a message box or modal dialog of the base that runs meanwhile may drop
    // that WM_QUIT: the box or dialog then posts it again when it returns.
    static void EndThreadLoop(int iCode);

    static INT_PTR CALLBACK ModelessDlgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK ModalDlgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    // On double-byte systems a dialog font "MS Sans Serif" or "Helv" is replaced by the default
    // GUI font of the same point size: the new font (set on the dialog), or 0.
    static HFONT FixDialogFont(HWND hWnd);

    HWND GetSafeHwnd() const { return m_hWnd; }
    // EndModeless was called during the last modeless run: false when the loop ended without it
    // (a loop around it ended, or a WM_QUIT that no loop asked for came).
    bool WasEndAsked() const { return m_bEndAsked; }

protected:
    CBaseDlg() = default;

    // Brings the dialog to the front once: the foreground window where the system lets it be,
    // else above the other windows (topmost, then not) without taking the activation.
    void BringToFront() const;

    // The modeless loop ended without this dialog's EndModeless (a loop around it ends, or a
    // WM_QUIT that no loop asked for came); called before the window is destroyed, so that a
    // dialog whose own end releases what it holds does that here.
    virtual void OnUnaskedEnd();

    HWND m_hWnd = nullptr;          // set on WM_INITDIALOG
    HINSTANCE m_hModule = nullptr;  // module of the template; 0 = the current resource module
    HWND m_hParent = nullptr;       // owner window
    WORD m_wTemplateId = 0;         // 0: no dialog can be run
    CFont m_fixedFont;              // made by FixDialogFont; deleted on WM_DESTROY
    bool m_bCentreOnScreen = true;  // false: the dialog stays where its template places it

private:
    // The running modeless loop of the thread this dialog's loop runs inside, or null.
    CBaseDlg* m_pOuterLoop = nullptr;
    bool m_bEndAsked = false;       // EndModeless was called during this run
    bool m_bOuterEndFirst = false;  // a loop around this one was ending when it was
    int m_iEndCode = 0;             // the code of the last EndModeless

    bool ResolveModule();
    // The loop, or one around it, asked to end.
    static bool IsAskedToEnd(const CBaseDlg* pLoop);
    // IsAskedToEnd, or a WM_QUIT for the thread's own loop ends every loop.
    static bool IsEnding(const CBaseDlg* pLoop);
    // Ends the message boxes of RunMessageBox that run inside an ending loop.
    static void CloseEndingMessageBoxes();
    // Messages until the loop ends; its result.
    int RunLoop(HWND hDlg);
    // After a modal dialog or message box returned that no end of the thread's modeless loops
    // closed: true when a WM_QUIT for the thread's own loop closed it (queued again by the modal
    // loop, or dropped by a system loop after EndThreadLoop); it is posted once again.
    static bool PassOnOutsideQuit();
    // The loop's result once it has taken a WM_QUIT (pQuit), or ended on its records (the
    // pending WM_QUIT is taken from the queue, unless a system loop took it); passes the quit on
    // to the loops around it.
    int TakeEnd(const MSG* pQuit);
    static INT_PTR DispatchDlgMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, UINT uPosFlags);
};

// EnumChildWindows callback: WM_SETFONT (font in lParam, redraw) to the child; continues.
BOOL CALLBACK SetChildFontProc(HWND hChild, LPARAM lParam);
