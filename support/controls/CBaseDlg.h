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

    // Runs modeless: the parent is disabled while the loop runs. Returns the code given to
    // EndModeless, or -1 when the dialog cannot start. A loop nested in another one on the same
    // thread that takes a WM_QUIT its own dialog did not post (the outer window ended meanwhile)
    // ends too and posts the WM_QUIT again, so that the outer loop ends as well.
    int RunModeless();
    // The only way a modeless dialog ends itself, also from WM_INITDIALOG: EndDialog (code) and
    // a WM_QUIT (code) for its loop, marked as this dialog's own quit so that it ends only this loop.
    void EndModeless(int iCode);
    // DialogBoxParamW; -1 when there is no template or no module.
    int RunModal();

    static INT_PTR CALLBACK ModelessDlgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK ModalDlgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    // On double-byte systems a dialog font "MS Sans Serif" or "Helv" is replaced by the default
    // GUI font of the same point size: the new font (set on the dialog), or 0.
    static HFONT FixDialogFont(HWND hWnd);

    HWND GetSafeHwnd() const { return m_hWnd; }

protected:
    CBaseDlg() = default;

    HWND m_hWnd = nullptr;          // set on WM_INITDIALOG
    HINSTANCE m_hModule = nullptr;  // module of the template; 0 = the current resource module
    HWND m_hParent = nullptr;       // owner window
    WORD m_wTemplateId = 0;         // 0: no dialog can be run
    CFont m_fixedFont;              // made by FixDialogFont; deleted on WM_DESTROY
    bool m_bCentreOnScreen = true;  // false: the dialog stays where its template places it

private:
    bool m_bQuitPosted = false;  // EndModeless posted the WM_QUIT of this dialog's loop

    bool ResolveModule();
    static INT_PTR DispatchDlgMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, UINT uPosFlags);
};

// EnumChildWindows callback: WM_SETFONT (font in lParam, redraw) to the child; continues.
BOOL CALLBACK SetChildFontProc(HWND hChild, LPARAM lParam);
