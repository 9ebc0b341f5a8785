// An owner-drawn push button (BS_OWNERDRAW in the template) with an icon, a caption in its own
// font and a 3-D frame; the owner dialog calls DrawItem from its WM_DRAWITEM.
#pragma once
#include <windows.h>

#include "CControlSubclass.h"
#include "CWStr.h"
#include "GdiObjects.h"

class COwnerDrawButton {
public:
    COwnerDrawButton() = default;
    virtual ~COwnerDrawButton() = default;
    COwnerDrawButton(const COwnerDrawButton&) = delete;
    COwnerDrawButton& operator=(const COwnerDrawButton&) = delete;

    virtual void DrawItem(const DRAWITEMSTRUCT* pItem);

    // Subclasses the button (the object's window when 0) so that focus changes redraw it.
    void Attach(HWND hControl);
    // Makes the font once and sets it on the button; FALSE without a window.
    BOOL ApplyFont();

    HWND m_hWnd = nullptr;
    int m_iIconLeft = 0;
    int m_iIconHeight = 0;
    int m_iIconWidth = 0;
    HICON m_hIcon = nullptr;  // set by the owner
    CWStr m_strText;
    CBrush m_faceBrush;  // none: button face
    CFont m_font;
    int m_iWeight = 0;
    int m_iPointSize = 9;
    CWStr m_strFaceName = L"MS Sans Serif";

protected:
    LRESULT WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    CControlSubclass m_subclass;
};
