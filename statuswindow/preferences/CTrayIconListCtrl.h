// The tray icon choice of the monitoring preferences: an icon list view showing the three
// tray icons spread evenly in one row, with a frame drawn around the chosen one. Disabled, it
// shows no icons on a background between the button face and the window colour.
#pragma once
#include <windows.h>

#include <commctrl.h>

#include "CControlSubclass.h"
#include "CRootObject.h"
#include "Owners.h"

class CTrayIconListCtrl : public CRootObject {
public:
    static constexpr UINT IDI_FIRST_ICON = 700;
    static constexpr int kIconCount = 3;

    // Subclasses the list view (the object attached to it) so that it paints the frames.
    void Attach(HWND hList);
    HWND GetWindow() const { return m_hList; }

    void SetEnabled(BOOL bEnabled) { m_bEnabled = bEnabled; }
    void SetSelected(int iSelected) { m_iSelected = iSelected; }
    void SetFocus(BOOL bFocus) { m_bFocus = bFocus; }

    // Icon style and the icons 700 to 702 of the bitmap module; then shown by the enabled flag.
    void Initialize(HMODULE hBitmapModule);
    void ShowEnabled();
    void ShowDisabled();
    void Refresh();

private:
    LRESULT SubclassProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    void PaintSelection(HDC hdc) const;
    int ImageCount() const;

    CImageListOwner m_images;
    HWND m_hList = nullptr;
    BOOL m_bEnabled = FALSE;
    int m_iSelected = 0;
    BOOL m_bFocus = FALSE;
    CControlSubclass m_subclass;
};
