#include "CControlSubclass.h"

#include "WindowLink.h"

BOOL CControlSubclass::Install(HWND hControl, Handler handler) {
    Release();
    m_handler = std::move(handler);
    // Linked first, so that the first message the new procedure sees finds the subclass.
    AttachToWindow(hControl, this);
    m_pfnPrevious =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hControl, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc)));
    if (!m_pfnPrevious) {
        DetachFromWindow(hControl);
        return FALSE;
    }
    m_hControl = hControl;
    return TRUE;
}

LRESULT CControlSubclass::Forward(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) const {
    return CallWindowProcW(m_pfnPrevious, hWnd, uMsg, wParam, lParam);
}

void CControlSubclass::Release() {
    if (!m_hControl) return;
    if (AttachedObject<CControlSubclass>(m_hControl) == this) {
        SetWindowLongPtrW(m_hControl, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnPrevious));
        DetachFromWindow(m_hControl);
    }
    m_hControl = nullptr;
}

LRESULT CALLBACK CControlSubclass::SubclassProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    auto* pSubclass = AttachedObject<CControlSubclass>(hWnd);
    if (!pSubclass) return DefWindowProcW(hWnd, uMsg, wParam, lParam);
    if (uMsg != WM_NCDESTROY) return pSubclass->m_handler(hWnd, uMsg, wParam, lParam);
    // The control's last message: its own procedure again, which ends it.
    pSubclass->Release();
    return pSubclass->Forward(hWnd, uMsg, wParam, lParam);
}
