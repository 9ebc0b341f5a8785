/*
 * Asks one yes-or-no question with a picture and guards it by a named mutex per printer. The
 * caller takes the mutex with CreateMutex, sets the frames and runs the dialog, whose result comes
 * from the two button commands. The existence of the mutex is the signal; nobody waits on it.
 */
#include "CEntryIconDlg.h"

#include "CTraceLog.h"
#include "CWStr.h"
#include "KernelObjectName.h"
#include "Owners.h"

namespace {

constexpr int PICTURE_WIDTH = 105;
constexpr int PICTURE_HEIGHT = 80;
constexpr int ANIMATION_PERIOD_MS = 1000;

// Checking and creating both build the name here, so they cannot drift apart.
CWStr MutexName(LPCWSTR lpszPrinterName) { return PrinterObjectName(L"ENTRY_ICON_DLG_MUOBJNAME_", lpszPrinterName); }

}  // namespace

CEntryIconDlg::~CEntryIconDlg() { m_picture.StopAnimation(); }

void CEntryIconDlg::AttachControls(HWND hWnd) {
    // Bitmaps come from the bitmap library, else from the resource library.
    m_picture.Attach(GetDlgItem(hWnd, IDC_PICTURE), FALSE);
    m_hText = GetDlgItem(hWnd, IDC_TEXT);
}

BOOL CEntryIconDlg::OnInitDialog() {
    CTraceLog log(L"CEntryIconDlg::OnInitDialog");
    m_picture.m_iWidth = PICTURE_WIDTH;
    m_picture.m_iHeight = PICTURE_HEIGHT;
    m_picture.m_iPeriod = ANIMATION_PERIOD_MS;
    // Size and period are set before the animation starts. Without frames it is not started.
    if (!m_frames.empty()) m_picture.SetAnimation(static_cast<int>(m_frames.size()), m_frames.data());
    CWStr text;
    text.LoadString(IDS_QUESTION);
    SetWindowTextW(m_hText, text);
    BringToFront();
    // FALSE tells the dialog manager not to set the focus itself.
    return FALSE;
}

INT_PTR CEntryIconDlg::WindowProc(HWND, UINT uMsg, WPARAM wParam, LPARAM) {
    switch (uMsg) {
    case WM_INITDIALOG: return OnInitDialog();
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            EndDialog(m_hWnd, 1);
            return 1;
        }
        // Esc and the caption's close button also arrive as IDCANCEL, so they count as Cancel.
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(m_hWnd, 2);
            return 1;
        }
        return 0;
    }
    return 0;
}

BOOL CEntryIconDlg::MultiEntryIconDlgCheck(LPCWSTR lpszPrinterName) {
    if (!lpszPrinterName || !*lpszPrinterName) return FALSE;
    CWStr name = MutexName(lpszPrinterName);
    if (name.IsEmpty()) return FALSE;
    return NamedMutexExists(name);
}

BOOL CEntryIconDlg::CreateMutex(LPCWSTR lpszPrinterName, HANDLE* phMutex) {
    CTraceLog log(L"CEntryIconDlg::CreateMutex");
    // This early return leaves *phMutex untouched.
    if (!phMutex || MultiEntryIconDlgCheck(lpszPrinterName)) return FALSE;
    *phMutex = nullptr;
    CWStr name = MutexName(lpszPrinterName);
    if (name.IsEmpty()) return FALSE;
    CScopedHandle mutex(::CreateMutexW(nullptr, FALSE, name));
    // CreateMutexW also succeeds when the name exists, and then just the error code reveals it.
    // This catches another process that created the mutex after the check above. GetLastError must
    // be read before another API call can overwrite it.
    if (!mutex.IsValid() || GetLastError() == ERROR_ALREADY_EXISTS) return FALSE;
    *phMutex = mutex.Detach();
    return TRUE;
}
