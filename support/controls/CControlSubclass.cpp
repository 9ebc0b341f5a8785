/*
 * Install puts the object on the control's subclass stack and SubclassProc routes messages to the
 * stored handler, until Release or WM_NCDESTROY takes it off.
 */
#include "CControlSubclass.h"

#include <commctrl.h>

BOOL CControlSubclass::Install(HWND hControl, Handler handler) {
    Release();
    // Stored before the subclass goes in, since SubclassProc calls it for the first message that
    // arrives.
    m_handler = std::move(handler);
    if (!SetWindowSubclass(hControl, SubclassProc, Id(), reinterpret_cast<DWORD_PTR>(this))) return FALSE;
    // Set only on success: after a refusal Release finds null and has nothing to remove.
    m_hControl = hControl;
    return TRUE;
}

LRESULT CControlSubclass::Forward(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) const {
    return DefSubclassProc(hWnd, uMsg, wParam, lParam);
}

void CControlSubclass::Release() {
    if (!m_hControl) return;
    RemoveWindowSubclass(m_hControl, SubclassProc, Id());
    m_hControl = nullptr;
}

LRESULT CALLBACK CControlSubclass::SubclassProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                                DWORD_PTR dwRefData) {
    auto* pSubclass = reinterpret_cast<CControlSubclass*>(dwRefData);
    if (uMsg != WM_NCDESTROY) return pSubclass->m_handler(hWnd, uMsg, wParam, lParam);
    // The control's last message: the subclass leaves the stack, the procedures behind it end the control.
    pSubclass->Release();
    return DefSubclassProc(hWnd, uMsg, wParam, lParam);
}
