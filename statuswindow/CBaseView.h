// Base of the status window's panes: each pane drives one horizontal band of controls of
// template 102. The view shows, enables and stacks the panes; the panes follow Show, Enable,
// MoveTo and SetViewStatus. Bands and positions are in the dialog's client coordinates.
#pragma once
#include <windows.h>
#include <span>
#include <utility>
#include <vector>

#include "CWStr.h"

class CPrinterStatus;
class CProgressInfo;

// What CDialogView::Initialize hands each pane.
struct ViewNames {
    CWStr strProfile;
    CWStr strModelID;
};

class CBaseView {
public:
    CBaseView() = default;
    virtual ~CBaseView() = default;
    CBaseView(const CBaseView&) = delete;
    CBaseView& operator=(const CBaseView&) = delete;

    // Keeps the window and the module, measures the band and hides its markers.
    virtual BOOL Initialize(HWND hDlg, HMODULE hModule, const ViewNames& names);
    virtual void Destroy() {}
    virtual BOOL IsEnabled() const { return m_bEnabled; }
    // Set the flag; return the previous one.
    virtual BOOL Enable(BOOL bEnable);
    virtual BOOL IsVisible() const { return m_bVisible; }
    virtual BOOL Show(BOOL bShow);
    virtual BOOL SetDefaultFocus() { return FALSE; }
    virtual void GetSize(int* pcx, int* pcy) const;
    // Moves the pane's controls so that its band starts at (x, y).
    virtual void MoveTo(int x, int y);
    virtual void SetViewStatus(const CPrinterStatus* pStatus, const CProgressInfo& progress) = 0;
    virtual void DrawItem(UINT /*uId*/, const DRAWITEMSTRUCT* /*pItem*/) {}

    int GetTop() const { return m_y; }

protected:
    // The controls MoveTo moves.
    virtual std::span<const int> MovedItems() const = 0;
    // Moves one control by (dx, dy); TRUE.
    BOOL MoveItem(HWND hControl, int dx, int dy) const;
    // A control of the dialog (null when the template lacks it), looked up once: the controls
    // live as long as the dialog, and each lookup asks the window server for the child list.
    HWND Item(int iId) const;
    // Top of a control in client coordinates; -1 when the template lacks it.
    int ItemTop(int iId) const;
    // Client rectangle of a control; empty when the template lacks it.
    RECT ItemRect(int iId) const;
    // Band from the top of one marker (or y) to the top of another; hides the markers.
    void SetBand(int iTop, int iBottom);
    int MarkerTop(int iMarker) const;
    // A control shown (SW_SHOW) and enabled by the two flags; missing controls are skipped.
    void ShowItem(int iId, BOOL bShow) const;
    void EnableItemWindow(int iId, BOOL bEnable) const;
    void SetItemText(int iId, LPCWSTR lpszText) const;
    // A control of the pane enabled by flag bit 0 (with the pane enabled) and shown by flag
    // bit 1 (with the pane visible).
    void ApplyItemFlags(int iId, UINT uFlags) const;
    // The module that pictures and icons come from: the bitmap library, else the resource one.
    HMODULE ImageModule() const;

    HWND m_hDlg = nullptr;
    mutable std::vector<std::pair<int, HWND>> m_items;  // controls looked up so far
    HMODULE m_hModule = nullptr;
    BOOL m_bEnabled = FALSE;
    BOOL m_bVisible = FALSE;
    RECT m_rcBand{};  // client coordinates
    int m_x = 0;
    int m_y = 0;
};
