/*
 * Asks a modal question and returns the number given to EndDialog, 1 for print and 2 for
 * everything else that closes it here. The constructor only stores the template, module and owner
 * for RunModal. AttachControls must have run before WM_INITDIALOG is handled, because OnInitDialog
 * sets the texts through the stored handles.
 */
#include "CConfirm.h"

#include "CTraceLog.h"
#include "CWStr.h"

namespace {

constexpr UINT IDS_CAPTION = 31131;
constexpr UINT IDS_TEXT = 31135;
constexpr UINT IDS_CANCEL = 31136;
constexpr UINT IDS_PRINT = 31137;

}  // namespace

CConfirm::CConfirm(HMODULE hResource, HWND hOwner) {
    m_wTemplateId = IDD;
    m_hModule = hResource;
    m_hParent = hOwner;
}

int CConfirm::DoModal() {
    CTraceLog log(L"CConfirm::DoModal");
    const int iResult = RunModal();
    log.Print(L"nRet = %d\n", iResult);
    return iResult;
}

void CConfirm::AttachControls(HWND hWnd) {
    m_hPrint = GetDlgItem(hWnd, IDC_PRINT);
    m_hCancel = GetDlgItem(hWnd, IDC_CANCEL);
    m_hText = GetDlgItem(hWnd, IDC_TEXT);
}

INT_PTR CConfirm::WindowProc(HWND, UINT uMsg, WPARAM wParam, LPARAM) {
    switch (uMsg) {
    case WM_INITDIALOG: return OnInitDialog();
    case WM_COMMAND:
        // IDCANCEL is what the dialog manager sends for the Esc key, so that counts as cancel too.
        if (LOWORD(wParam) == IDC_PRINT)
            EndDialog(m_hWnd, 1);
        else if (LOWORD(wParam) == IDC_CANCEL || LOWORD(wParam) == IDCANCEL)
            EndDialog(m_hWnd, 2);
        return 1;
    default: return 0;
    }
}

BOOL CConfirm::OnInitDialog() {
    CTraceLog log(L"CConfirm::OnInitDialog");
    struct Text {
        HWND hWnd;
        UINT uId;
        int iLine;  // the trace's mark of a missing string
    };
    const Text texts[] = {
        {m_hWnd, IDS_CAPTION, 97}, {m_hText, IDS_TEXT, 110}, {m_hCancel, IDS_CANCEL, 123}, {m_hPrint, IDS_PRINT, 135}};
    for (const Text& text : texts) {
        CWStr str;
        if (str.LoadString(text.uId)) {
            SetWindowTextW(text.hWnd, str);
        } else {
            log.Print(L"line = %d\n", text.iLine);
            // EndDialog only marks the dialog for closing, so the window handles stay valid while
            // the loop goes on to the remaining strings.
            EndDialog(m_hWnd, 2);
        }
    }
    ShowWindow(m_hWnd, SW_SHOWNORMAL);
    log.Print(L"Exit OnInitDialog\n");
    return 1;
}
