#include "CBaseDlg.h"

#include "CThreadLocal.h"
#include "CTraceLog.h"
#include "GdiObjects.h"
#include "ModuleFlags.h"
#include "OrdinalText.h"
#include "Owners.h"
#include "WindowLink.h"

namespace {

const int DEFAULT_POINT_SIZE = 8;

// Point size of a dialog font. Templates give a negative height (the character height); a
// positive height is a cell height and is taken as it is; 0 means the default size.
int PointSizeOf(const LOGFONTW& lf, int iLogPixelsY) {
    if (lf.lfHeight < 0) return -MulDiv(lf.lfHeight, 72, iLogPixelsY);
    if (lf.lfHeight > 0) return MulDiv(lf.lfHeight, 72, iLogPixelsY);
    return DEFAULT_POINT_SIZE;
}

void CentreOnScreen(HWND hWnd, UINT uPosFlags) {
    RECT rc;
    GetWindowRect(hWnd, &rc);
    const int x = (GetSystemMetrics(SM_CXSCREEN) - (rc.right - rc.left)) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - (rc.bottom - rc.top)) / 2;
    SetWindowPos(hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | uPosFlags);
}

}  // namespace

void CBaseDlg::AttachControls(HWND) {}

BOOL CBaseDlg::PreTranslateMessage(MSG*) { return FALSE; }

bool CBaseDlg::ResolveModule() {
    if (!m_hModule) m_hModule = GetResourceModuleHandle();
    return m_hModule != nullptr;
}

namespace {

// The innermost modeless loop running on this thread; each links the loop around it.
CThreadLocal<CBaseDlg*> t_pInnermostLoop;
// A WM_QUIT that EndModeless posted and no modeless loop has taken yet, and its code. Two quits
// posted before a loop takes one merge into one, so a loop that asks to end while one is pending
// posts again the pending quit's code: the loops' own records say which of them end.
CThreadLocal<bool> t_bQuitPending;
CThreadLocal<int> t_iQuitCode;
// A WM_QUIT for the thread's own loop (the host's, or a program's: one that no modeless loop of
// the base asked for) that came while modeless loops of the base ran, and its code: every one of
// those loops ends, and the outermost posts it again once it is over. Also kept while a message
// box or modal dialog of the base runs outside such loops after EndThreadLoop.
CThreadLocal<bool> t_bOutsideQuit;
CThreadLocal<int> t_iOutsideQuitCode;
// Modal dialogs and message boxes of the base running on the thread.
CThreadLocal<int> t_iModalRuns;

void KeepOutsideQuit(int iCode) {
    t_bOutsideQuit = true;
    t_iOutsideQuitCode = iCode;
}

// One modal dialog or message box of the base runs.
class CModalRun {
public:
    CModalRun() { t_iModalRuns++; }
    ~CModalRun() { --t_iModalRuns; }
    CModalRun(const CModalRun&) = delete;
    CModalRun& operator=(const CModalRun&) = delete;
};

// A quit already pending keeps its code and is posted again: it merges with one still queued,
// and stands in for one that a system loop took.
void PostWakeUp(int iCode) {
    if (!t_bQuitPending) {
        t_bQuitPending = true;
        t_iQuitCode = iCode;
    }
    PostQuitMessage(t_iQuitCode);
}

// The system's move loop takes a WM_QUIT for the end of the move and drops it: once a system
// loop is over, the pending quit is posted again (it merges with one still queued), so that a
// loop around it that is not a modeless loop of this thread (a modal dialog's) ends as well.
void RepostWakeUp() {
    if (t_bQuitPending) PostQuitMessage(t_iQuitCode);
}

// A message box of RunMessageBox: the innermost modeless loop when it was asked for, and its
// window once the thread has made it.
struct OpenMessageBox {
    CBaseDlg* pLoop;
    OpenMessageBox* pOuter;
    HWND hBox = nullptr;
};
CThreadLocal<OpenMessageBox*> t_pInnermostBox;

// CBT hook of the thread while a box is asked for: the first dialog window that the thread makes
// then is the innermost box's.
LRESULT CALLBACK CatchMessageBox(int nCode, WPARAM wParam, LPARAM lParam) {
    if (nCode == HCBT_CREATEWND && t_pInnermostBox && !t_pInnermostBox->hBox) {
        HWND hWnd = reinterpret_cast<HWND>(wParam);
        const CREATESTRUCTW* pCreate = reinterpret_cast<const CBT_CREATEWNDW*>(lParam)->lpcs;
        WCHAR szClass[8] = {};
        if (!(pCreate->style & WS_CHILD) && GetClassNameW(hWnd, szClass, 8) && IsSameText(szClass, L"#32770")) {
            t_pInnermostBox->hBox = hWnd;
        }
    }
    return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

}  // namespace

bool CBaseDlg::IsAskedToEnd(const CBaseDlg* pLoop) {
    for (; pLoop; pLoop = pLoop->m_pOuterLoop) {
        if (pLoop->m_bEndAsked) return true;
    }
    return false;
}

bool CBaseDlg::IsEnding(const CBaseDlg* pLoop) { return t_bOutsideQuit || IsAskedToEnd(pLoop); }

void CBaseDlg::EndModeless(int iCode) {
    if (m_hWnd) EndDialog(m_hWnd, iCode);
    if (!m_bEndAsked) m_bOuterEndFirst = IsEnding(m_pOuterLoop);
    m_bEndAsked = true;
    m_iEndCode = iCode;
    // A menu that the thread tracks runs inside the ending loop, and the system's menu loop goes
    // on over a WM_QUIT.
    EndMenu();
    CloseEndingMessageBoxes();
    PostWakeUp(iCode);
}

void CBaseDlg::CloseEndingMessageBoxes() {
    for (const OpenMessageBox* pBox = t_pInnermostBox; pBox; pBox = pBox->pOuter) {
        if (!pBox->hBox || !IsEnding(pBox->pLoop)) continue;
        // Wine's move loop on the box takes the WM_QUIT and drops it; the box's own loop then
        // ends on EndDialog. WM_CANCELMODE ends a move or menu of the box where the system's
        // loops end on it.
        SendMessageW(pBox->hBox, WM_CANCELMODE, 0, 0);
        EndDialog(pBox->hBox, IDCANCEL);
    }
}

int CBaseDlg::RunMessageBox(HWND hOwner, LPCWSTR lpszText, LPCWSTR lpszCaption, UINT uType) {
    CTraceLog log(L"CBaseDlg::RunMessageBox");
    if (IsEnding(t_pInnermostLoop)) {
        log.Print(L"not shown: the loop ends\n");
        return kEndedFromOutside;
    }
    OpenMessageBox box{t_pInnermostLoop, t_pInnermostBox};
    t_pInnermostBox = &box;
    int iAnswer;
    {
        CModalRun run;
        CHookOwner hook(SetWindowsHookExW(WH_CBT, CatchMessageBox, nullptr, GetCurrentThreadId()));
        iAnswer = MessageBoxW(hOwner, lpszText, lpszCaption, uType);
    }
    t_pInnermostBox = box.pOuter;
    if (IsAskedToEnd(box.pLoop)) {
        // A system loop on the box may have taken the WM_QUIT that the loops around it wait for.
        RepostWakeUp();
        log.Print(L"exit  : closed by the end of its loop (answer %d)\n", iAnswer);
        return kEndedFromOutside;
    }
    if (!PassOnOutsideQuit()) return iAnswer;
    log.Print(L"exit  : closed by a WM_QUIT for the thread's own loop (answer %d)\n", iAnswer);
    return kEndedFromOutside;
}

bool CBaseDlg::PassOnOutsideQuit() {
    MSG msg;
    if (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) KeepOutsideQuit(static_cast<int>(msg.wParam));
    if (!t_bOutsideQuit) return false;
    // Posted once again: it ends the modeless loops around, or now reaches the thread's own loop.
    PostQuitMessage(t_iOutsideQuitCode);
    if (!t_pInnermostLoop) t_bOutsideQuit = false;
    return true;
}

void CBaseDlg::EndThreadLoop(int iCode) {
    PostQuitMessage(iCode);
    if (t_iModalRuns > 0) KeepOutsideQuit(iCode);
}

void CBaseDlg::OnUnaskedEnd() {}

int CBaseDlg::TakeEnd(const MSG* pQuit) {
    MSG msg;
    if (!pQuit && (t_bQuitPending || t_bOutsideQuit) && PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        pQuit = &msg;
    }
    t_bQuitPending = false;
    const int iQuitCode = pQuit ? static_cast<int>(pQuit->wParam) : t_iQuitCode;
    // A WM_QUIT that no loop of this thread asked for is for the thread's own loop: every loop
    // ends on it, and the outermost posts it again once it is over.
    if (pQuit && !IsEnding(this)) KeepOutsideQuit(iQuitCode);
    // The WM_QUIT is (also) that of a loop around this one: it goes on to that loop.
    if (m_pOuterLoop && IsEnding(m_pOuterLoop)) PostWakeUp(iQuitCode);
    if (m_bEndAsked) return m_bOuterEndFirst ? kEndedFromOutside : m_iEndCode;
    // The outermost loop gives the code of the quit that ended it.
    return m_pOuterLoop ? kEndedFromOutside : iQuitCode;
}

int CBaseDlg::RunLoop(HWND hDlg) {
    MSG msg{};
    while (!IsEnding(this)) {
        const BOOL bGot = GetMessageW(&msg, nullptr, 0, 0);
        if (bGot == -1) return -1;
        if (!bGot) return TakeEnd(&msg);
        if (PreTranslateMessage(&msg) || IsDialogMessageW(hDlg, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return TakeEnd(nullptr);
}

int CBaseDlg::RunModeless() {
    CTraceLog log(L"CBaseDlg::RunModeless");
    if (!m_wTemplateId || !ResolveModule()) return -1;
    const bool bHasParent = m_hParent && IsWindow(m_hParent);
    const bool bDisabledParent = bHasParent && IsWindowEnabled(m_hParent);
    if (bDisabledParent) EnableWindow(m_hParent, FALSE);
    // The outermost loop has no quit of this thread's loops pending.
    if (!t_pInnermostLoop) t_bQuitPending = false;
    // Linked before the window exists: a dialog may end itself during WM_INITDIALOG.
    m_bEndAsked = false;
    m_bOuterEndFirst = false;
    m_pOuterLoop = t_pInnermostLoop;
    t_pInnermostLoop = this;
    HWND hDlg = CreateDialogParamW(m_hModule, MAKEINTRESOURCEW(m_wTemplateId), m_hParent, ModelessDlgProc,
                                   reinterpret_cast<LPARAM>(this));
    if (!hDlg) {
        log.Print(L"CreateDialogParamW failed, error %u\n", GetLastError());
        t_pInnermostLoop = m_pOuterLoop;
        m_pOuterLoop = nullptr;
        if (bDisabledParent) EnableWindow(m_hParent, TRUE);
        return -1;
    }
    const int iCode = RunLoop(hDlg);
    t_pInnermostLoop = m_pOuterLoop;
    if (!m_bEndAsked) OnUnaskedEnd();
    DestroyWindow(hDlg);
    if (!m_pOuterLoop && t_bOutsideQuit) {
        PostQuitMessage(t_iOutsideQuitCode);
        t_bOutsideQuit = false;
        log.Print(L"the thread's own loop ends: WM_QUIT passed on\n");
    }
    m_pOuterLoop = nullptr;
    if (iCode == kEndedFromOutside) log.Print(L"a loop around it ends: WM_QUIT passed on\n");
    // EndDialog enables the owner; a parent that was disabled before the dialog stays disabled.
    if (bHasParent) EnableWindow(m_hParent, bDisabledParent ? TRUE : FALSE);
    log.Print(L"exit  : RunModeless %d\n", iCode);
    return iCode;
}

int CBaseDlg::RunModal() {
    CTraceLog log(L"CBaseDlg::RunModal");
    if (!m_wTemplateId || !ResolveModule()) return -1;
    if (IsEnding(t_pInnermostLoop)) {
        log.Print(L"not shown: the loop ends\n");
        return kEndedFromOutside;
    }
    INT_PTR iResult;
    {
        CModalRun run;
        iResult = DialogBoxParamW(m_hModule, MAKEINTRESOURCEW(m_wTemplateId), m_hParent, ModalDlgProc,
                                  reinterpret_cast<LPARAM>(this));
    }
    // The modal loop ends on a WM_QUIT, posts it again and returns a default id: neither that nor
    // an answer given after the end of a loop around it was asked counts. The WM_QUIT of such an
    // end stays for that loop; any other is for the thread's own loop.
    if (iResult != -1 && (IsAskedToEnd(t_pInnermostLoop) || PassOnOutsideQuit())) iResult = kEndedFromOutside;
    log.Print(L"exit  : RunModal %d\n", static_cast<int>(iResult));
    return static_cast<int>(iResult);
}

INT_PTR CBaseDlg::DispatchDlgMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, UINT uPosFlags) {
    CBaseDlg* pDlg;
    if (uMsg == WM_INITDIALOG) {
        pDlg = reinterpret_cast<CBaseDlg*>(lParam);
        if (!pDlg) return FALSE;
        pDlg->m_hWnd = hWnd;
        pDlg->AttachControls(hWnd);
        AttachToWindow(hWnd, pDlg, WindowSlot::Dialog);
        pDlg->m_fixedFont.Reset(FixDialogFont(hWnd));
        if (pDlg->m_fixedFont.Get()) {
            EnumChildWindows(hWnd, SetChildFontProc, reinterpret_cast<LPARAM>(pDlg->m_fixedFont.Get()));
        }
        if (pDlg->m_bCentreOnScreen) CentreOnScreen(hWnd, uPosFlags);
    } else {
        pDlg = AttachedObject<CBaseDlg>(hWnd, WindowSlot::Dialog);
        if (uMsg == WM_EXITSIZEMOVE || uMsg == WM_EXITMENULOOP) RepostWakeUp();
        if (uMsg == WM_DESTROY) {
            if (!pDlg) return 0;
            pDlg->m_fixedFont.Reset();
        } else if (!pDlg) {
            return -1;  // before WM_INITDIALOG
        }
    }
    return pDlg->WindowProc(hWnd, uMsg, wParam, lParam);
}

INT_PTR CALLBACK CBaseDlg::ModelessDlgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return DispatchDlgMessage(hWnd, uMsg, wParam, lParam, SWP_NOACTIVATE);
}

INT_PTR CALLBACK CBaseDlg::ModalDlgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return DispatchDlgMessage(hWnd, uMsg, wParam, lParam, 0);
}

HFONT CBaseDlg::FixDialogFont(HWND hWnd) {
    CTraceLog log(L"CBaseDlg::FixDialogFont");
    if (!GetSystemMetrics(SM_DBCSENABLED)) return nullptr;
    HFONT hDlgFont = reinterpret_cast<HFONT>(SendMessageW(hWnd, WM_GETFONT, 0, 0));
    LOGFONTW lf{};
    if (!hDlgFont || !GetObjectW(hDlgFont, sizeof lf, &lf)) return nullptr;
    if (!IsSameText(lf.lfFaceName, L"MS Sans Serif") && !IsSameText(lf.lfFaceName, L"Helv")) return nullptr;
    CWindowDC dc(hWnd);
    if (!dc.Get()) return nullptr;
    const int iLogPixelsY = GetDeviceCaps(dc, LOGPIXELSY);
    const int iPoints = PointSizeOf(lf, iLogPixelsY);
    HGDIOBJ hBase = GetStockObject(DEFAULT_GUI_FONT);
    if (!hBase) hBase = GetStockObject(SYSTEM_FONT);
    LOGFONTW lfBase{};
    if (!hBase || !GetObjectW(hBase, sizeof lfBase, &lfBase)) return nullptr;
    if (iPoints != DEFAULT_POINT_SIZE) lfBase.lfHeight = -MulDiv(iPoints, iLogPixelsY, 72);
    HFONT hFont = CreateFontIndirectW(&lfBase);
    if (hFont) SendMessageW(hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), TRUE);
    log.Print(L"font %s %d pt replaced by %s\n", lf.lfFaceName, iPoints, lfBase.lfFaceName);
    return hFont;
}

BOOL CALLBACK SetChildFontProc(HWND hChild, LPARAM lParam) {
    SendMessageW(hChild, WM_SETFONT, static_cast<WPARAM>(lParam), TRUE);
    return TRUE;
}

void CBaseDlg::BringToFront() const {
    if (SetForegroundWindow(m_hWnd)) return;
    constexpr UINT kFlags = SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE;
    SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, kFlags);
    SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, kFlags);
}
