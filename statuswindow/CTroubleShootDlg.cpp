/*
 * Walks the user through a guide held in a module resource. DoModal keeps the resource handle and
 * runs the dialog; at WM_INITDIALOG the bytes are checked and turned into a step table, and
 * ShowStep fills text, picture and buttons from the current step. Back and Next go through
 * MoveStep, which changes the index and shows the step again. The step pointers lead into the
 * locked resource, so its module must stay loaded while the dialog runs.
 */
#include "CTroubleShootDlg.h"

#include <cstring>
#include <vector>

#include "CTraceLog.h"
#include "ModuleState.h"

namespace {

constexpr int PICTURE_WIDTH = 160;
constexpr int PICTURE_HEIGHT = 120;

// Changes the button's look only; the id that Enter triggers is set apart from it, in MakeDefault.
void SetButtonStyle(HWND hButton, DWORD dwStyle) { SendMessageW(hButton, BM_SETSTYLE, dwStyle, TRUE); }

// A step whose only way on is OK: Next is hidden.
bool IsOnlyOkStep(WORD wFlags) { return (wFlags & TROUBLE_STEP_LAST) && !(wFlags & TROUBLE_STEP_NEXT); }

}  // namespace

CTroubleShootDlg::CTroubleShootDlg(HWND hParent) {
    m_hParent = hParent;
    m_wTemplateId = IDD;
}

CTroubleShootDlg::~CTroubleShootDlg() { m_picture.StopAnimation(); }

int CTroubleShootDlg::DoModal(HRSRC hResource) {
    CTraceLog log(L"CTroubleShootDlg::DoModal");
    // Stored before the dialog runs, because OnInitDialog reads it from within RunModal.
    m_hResource = hResource;
    return RunModal();
}

void CTroubleShootDlg::AttachControls(HWND hWnd) {
    m_picture.Attach(GetDlgItem(hWnd, IDC_PICTURE), FALSE);
    m_hClose = GetDlgItem(hWnd, IDC_CLOSE);
    m_hBack = GetDlgItem(hWnd, IDC_BACK);
    m_hNext = GetDlgItem(hWnd, IDC_NEXT);
    m_hOK = GetDlgItem(hWnd, IDOK);
}

// The layout is a WORD count, the steps and then the title. Three steps take 24 bytes, so the
// title begins at offset 26.
BOOL CTroubleShootDlg::ReadGuide(const BYTE* pData, DWORD cbData, TroubleGuide& guide) {
    if (!pData || cbData < sizeof(WORD)) return FALSE;
    WORD wCount;
    std::memcpy(&wCount, pData, sizeof wCount);
    const DWORD cbSteps = static_cast<DWORD>(wCount) * sizeof(TroubleStep);
    // The subtraction cannot wrap, as cbData was found to be at least 2, and the largest count,
    // 65535, gives 524280 bytes, well within a DWORD.
    if (wCount == 0 || cbSteps > cbData - sizeof(WORD)) return FALSE;
    const char* pTitle = reinterpret_cast<const char*>(pData + sizeof(WORD) + cbSteps);
    const DWORD cbTitle = cbData - sizeof(WORD) - cbSteps;
    // Without a NUL inside the data, the assignment to strTitle would read past the resource. An
    // absent title, with cbTitle 0, fails here too.
    if (!std::memchr(pTitle, '\0', cbTitle)) return FALSE;
    // The guide is written only after all checks, so a failed read leaves it untouched.
    guide.pSteps = reinterpret_cast<const TroubleStep*>(pData + sizeof(WORD));
    guide.iStepCount = wCount;
    guide.strTitle = pTitle;
    return TRUE;
}

BOOL CTroubleShootDlg::OnInitDialog() {
    CTraceLog log(L"CTroubleShootDlg::OnInitDialog");
    m_iStep = 0;
    const HMODULE hModule = GetResourceModuleHandle();
    HGLOBAL hData = m_hResource ? LoadResource(hModule, m_hResource) : nullptr;
    const BYTE* pData = hData ? static_cast<const BYTE*>(LockResource(hData)) : nullptr;
    if (!pData || !ReadGuide(pData, SizeofResource(hModule, m_hResource), m_guide)) {
        log.Print(L"no usable troubleshooting resource\n");
        // Ending the dialog during WM_INITDIALOG closes it before it is ever shown.
        EndDialog(m_hWnd, 1);
        return TRUE;
    }
    SetWindowTextW(m_hWnd, m_guide.strTitle);
    // The size must be set before ShowStep, which may start the animation.
    m_picture.m_iWidth = PICTURE_WIDTH;
    m_picture.m_iHeight = PICTURE_HEIGHT;
    ShowStep();
    ShowWindow(m_hWnd, SW_SHOW);
    return TRUE;
}

void CTroubleShootDlg::OnOK() { EndDialog(m_hWnd, 1); }

void CTroubleShootDlg::ShowStep() {
    const TroubleStep& step = m_guide.pSteps[m_iStep];
    CWStr text;
    text.LoadString(step.wTextId, GetResourceModuleHandle());
    SetDlgItemTextW(m_hWnd, IDC_STEP_TEXT, text);

    if (step.wFrameCount > 0) {
        // The frame ids run on from the first: wFirstFrame 500 with three frames gives 500, 501
        // and 502.
        std::vector<int> frames(step.wFrameCount);
        for (int i = 0; i < step.wFrameCount; ++i) frames[i] = step.wFirstFrame + i;
        m_picture.SetAnimation(step.wFrameCount, frames.data());
        ShowWindow(m_picture.m_hWnd, SW_SHOW);
    } else {
        m_picture.StopAnimation();
        ShowWindow(m_picture.m_hWnd, SW_HIDE);
    }
    // Must come before the default button is chosen below, since MakeDefault gives the focus only
    // to a button that is already enabled and visible.
    ShowButtons(step.wFlags);

    // The first step resets the default button to Next, unless the guide has one step only:
    // then Next is hidden and the visible OK stays the default, so that Enter ends the guide.
    if (m_iStep == 0 && !IsOnlyOkStep(step.wFlags)) {
        // The other buttons lose the default look first, so that just one button carries it.
        SetButtonStyle(m_hClose, BS_PUSHBUTTON);
        SetButtonStyle(m_hBack, BS_PUSHBUTTON);
        SetButtonStyle(m_hOK, BS_PUSHBUTTON);
        MakeDefault(m_hNext);
    }
}

// Next and OK share one place in the flow, and NEXT wins over LAST: flags 0x3 show Next, 0x1 shows
// OK, and 0x4 shows a disabled Next. Back is never hidden here, only disabled.
void CTroubleShootDlg::ShowButtons(WORD wFlags) {
    const bool bClose = wFlags & TROUBLE_STEP_CLOSE;
    ShowWindow(m_hClose, bClose ? SW_SHOW : SW_HIDE);
    if (bClose) EnableWindow(m_hClose, TRUE);
    EnableWindow(m_hBack, (wFlags & TROUBLE_STEP_BACK) ? TRUE : FALSE);

    if (wFlags & TROUBLE_STEP_NEXT) {
        ShowWindow(m_hNext, SW_SHOW);
        EnableWindow(m_hNext, TRUE);
        ShowWindow(m_hOK, SW_HIDE);
    } else if (wFlags & TROUBLE_STEP_LAST) {
        ShowWindow(m_hNext, SW_HIDE);
        ShowWindow(m_hOK, SW_SHOW);
        EnableWindow(m_hOK, TRUE);
        MakeDefault(m_hOK);
    } else {
        ShowWindow(m_hNext, SW_SHOW);
        EnableWindow(m_hNext, FALSE);
        ShowWindow(m_hOK, SW_HIDE);
    }
}

// The button becomes the dialog's default push button and, when it can take it, the focus.
void CTroubleShootDlg::MakeDefault(HWND hButton) {
    SetButtonStyle(hButton, BS_DEFPUSHBUTTON);
    // Tells the dialog which command Enter sends; the button style alone does not.
    SendMessageW(m_hWnd, DM_SETDEFID, GetDlgCtrlID(hButton), 0);
    // The dialog itself may not be visible yet: the button's own style tells.
    if (IsWindowEnabled(hButton) && (GetWindowLongW(hButton, GWL_STYLE) & WS_VISIBLE)) SetFocus(hButton);
}

void CTroubleShootDlg::MoveStep(int iDelta) {
    const int iStep = m_iStep + iDelta;
    // A move beyond either end is ignored, which keeps m_iStep a valid index into pSteps.
    if (iStep < 0 || iStep >= m_guide.iStepCount) return;
    m_iStep = iStep;
    ShowStep();
}

INT_PTR CTroubleShootDlg::WindowProc(HWND, UINT uMsg, WPARAM wParam, LPARAM) {
    switch (uMsg) {
    case WM_INITDIALOG: return OnInitDialog();
    case WM_CLOSE: EndDialog(m_hWnd, 1); return 1;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: OnOK(); return 1;
        case IDC_BACK: MoveStep(-1); return 1;
        case IDC_NEXT: MoveStep(1); return 1;
        case IDC_CLOSE: EndDialog(m_hWnd, 1); return 1;
        }
        return 0;
    }
    return 0;
}
