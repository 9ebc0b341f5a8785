/*
 * Runs a child window over a dialog's placeholder and routes its messages to the object. Create
 * registers the class, makes the window and only then links the object to it, so messages sent
 * during creation find no view. Destruction can begin on either side: the destructor destroys a
 * window that still exists, while a window that goes first clears m_hWnd on its way out.
 */
#include "CRemainInkView.h"

#include "GdiObjects.h"
#include "ModuleState.h"
#include "WindowLink.h"

namespace {
constinit CModuleValues<CRemainInkView*> s_currentGraph;
}  // namespace

// The result is a reference, so callers assign the module's value through it as well as read it.
CRemainInkView*& CurrentSectorGraph() { return BuildOnFirstUse(s_currentGraph); }

CRemainInkView::~CRemainInkView() {
    // The derived part is gone by now, so a paint that still reached this object would call a pure
    // virtual OnPaint.
    if (CurrentSectorGraph() == this) CurrentSectorGraph() = nullptr;
    // A window destroyed with its dialog has already cleared m_hWnd (WM_NCDESTROY).
    if (m_hWnd) DestroyWindow(m_hWnd);
    // Windows refuses to unregister a class that still has windows, so this follows DestroyWindow.
    if (m_bRegistered) UnregisterClassW(kClassName, m_hModule);
}

BOOL CRemainInkView::RegisterWindowClass() {
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = m_hModule;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kClassName;
    // Registration fails while the module already holds a class of this name; the flag then stays
    // false, and this object does not unregister a class it did not register.
    m_bRegistered = ::RegisterClassW(&wc) != 0;
    return m_bRegistered;
}

BOOL CRemainInkView::Create(LPCWSTR lpszTitle, DWORD dwStyle, const RECT& rc, HWND hParent, int nId) {
    if (!RegisterWindowClass()) return FALSE;
    m_hWnd = CreateWindowExW(0, kClassName, lpszTitle, dwStyle | WS_CHILD, rc.left, rc.top, rc.right - rc.left,
                             rc.bottom - rc.top, hParent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(nId)), m_hModule,
                             nullptr);
    if (!m_hWnd) return FALSE;
    AttachToWindow(m_hWnd, this);
    return TRUE;
}

BOOL CRemainInkView::PlaceOver(HWND hDlg, HWND hPlaceholder) {
    if (!m_hWnd || !hPlaceholder) return FALSE;
    // The placeholder's corner in the dialog's client coordinates, whatever its caption and frame.
    RECT rcPlaceholder{};
    GetWindowRect(hPlaceholder, &rcPlaceholder);
    POINT ptCorner{rcPlaceholder.left, rcPlaceholder.top};
    ScreenToClient(hDlg, &ptCorner);
    // SWP_NOSIZE makes the two zeros ignored, so the size given to Create is kept.
    SetWindowPos(m_hWnd, nullptr, ptCorner.x, ptCorner.y, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
    ::GetClientRect(m_hWnd, &m_rcClient);
    GetWindowRect(m_hWnd, &m_rcWindow);
    return TRUE;
}

void CRemainInkView::ResetPlacement() {
    m_rcClient = {};
    m_rcWindow = {};
    m_hParent = nullptr;
    m_nId = 0;
}

CRemainInkView* CRemainInkView::FromWindow(HWND hWnd) { return AttachedObject<CRemainInkView>(hWnd); }

LRESULT CALLBACK CRemainInkView::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_CREATE: return OnCreate(hWnd, uMsg, wParam, lParam);
    case WM_PAINT: return OnPaintMessage(hWnd);
    case WM_NCDESTROY: return OnNcDestroy(hWnd, uMsg, wParam, lParam);
    default: return DefWindowProcW(hWnd, uMsg, wParam, lParam);
    }
}

LRESULT CRemainInkView::OnCreate(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // A new graph paints only once its creation has succeeded.
    CurrentSectorGraph() = nullptr;
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

LRESULT CRemainInkView::OnPaintMessage(HWND hWnd) {
    CPaintDC dc(hWnd);
    CRemainInkView* pView = FromWindow(hWnd);
    // A linked view that is not the current graph draws nothing, which keeps OnPaint from running
    // before its layout is ready.
    if (pView && pView == CurrentSectorGraph()) pView->OnPaint(dc);
    return 0;
}

LRESULT CRemainInkView::OnNcDestroy(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // WM_NCDESTROY is the last message a window gets, so the link can be cut here.
    if (CRemainInkView* pView = FromWindow(hWnd)) {
        pView->m_hWnd = nullptr;
        DetachFromWindow(hWnd);
    }
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}
