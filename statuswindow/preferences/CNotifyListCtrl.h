// The notification list of the monitoring preferences: a two-column report list view, one
// entry per status message, whose image (0 off, 1 on) is the entry's state and whose second
// column says "on" or "off". A click on an entry's icon or label, or the space key on the
// selected entries, toggles them.
#pragma once
#include <windows.h>

#include <commctrl.h>

#include "CRootObject.h"
#include "CWStr.h"
#include "Owners.h"

class CNotifyListCtrl : public CRootObject {
public:
    static constexpr UINT IDS_COLUMN_ITEM = 1120;
    static constexpr UINT IDS_COLUMN_STATE = 1121;
    static constexpr UINT IDS_ON = 1122;
    static constexpr UINT IDS_OFF = 1123;
    static constexpr UINT IDB_STATES = 400;

    void SetWindow(HWND hList) { m_hList = hList; }
    HWND GetWindow() const { return m_hList; }
    void SetModules(HMODULE hResource, HMODULE hBitmap) {
        m_hResource = hResource;
        m_hBitmap = hBitmap;
    }

    // Texts, image list, report style and the two columns.
    void Initialize();
    // Shares the client width between the columns by what their texts need.
    void AdjustColumnWidths();

    // Appends an entry (the list keeps the order of the calls); its index or -1.
    int AddItem(LPCWSTR lpszText, int iState, int iStatusNo);
    int GetCount() const;
    // The entry's state (its image) and status number (its parameter).
    int GetState(int iItem) const;
    int GetStatusNo(int iItem) const;
    void SetState(int iItem, int iState);
    void Toggle(int iItem);

    // The click's position (in the list's client area) decides which entry it hit.
    void OnClick(const NMITEMACTIVATE* pClick);
    void OnKeyDown(const NMLVKEYDOWN* pKey);

private:
    int TextWidth(HDC hdc, LPCWSTR lpszText) const;

    CImageListOwner m_images;
    HWND m_hList = nullptr;
    HMODULE m_hResource = nullptr;
    HMODULE m_hBitmap = nullptr;
    CWStr m_strOff;
    CWStr m_strOn;
};
