// A child window of its own class laid over a placeholder control of a dialog; the base of the
// ink-order dialog's half-dial graph. Owns the window and the class registration.
#pragma once
#include <windows.h>

#include "CRootObject.h"

class CRemainInkView : public CRootObject {
public:
    explicit CRemainInkView(HINSTANCE hModule) : m_hModule(hModule) {}
    ~CRemainInkView() override;
    CRemainInkView(const CRemainInkView&) = delete;
    CRemainInkView& operator=(const CRemainInkView&) = delete;

    static constexpr wchar_t kClassName[] = L"KLVRemainInkViewClass";

    // Registers the class and creates the window (WS_CHILD always added); FALSE when either fails.
    BOOL Create(LPCWSTR lpszTitle, DWORD dwStyle, const RECT& rc, HWND hParent, int nId);
    // Moves the window so that its top-left corner is the placeholder's, and stores the client
    // and window rectangles; FALSE without a window or placeholder.
    BOOL PlaceOver(HWND hDlg, HWND hPlaceholder);

    HWND GetWindow() const { return m_hWnd; }
    const RECT& GetClientRect() const { return m_rcClient; }

protected:
    // Forgets the parent, the id and both rectangles after a failed creation.
    void ResetPlacement();
    // The view of a window of the class; null for another window or once it is destroyed.
    static CRemainInkView* FromWindow(HWND hWnd);
    virtual void OnPaint(HDC hdc) = 0;

    HWND m_hParent = nullptr;
    int m_nId = 0;
    RECT m_rcClient{};
    RECT m_rcWindow{};

private:
    BOOL RegisterWindowClass();
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    static LRESULT OnCreate(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    static LRESULT OnPaintMessage(HWND hWnd);
    static LRESULT OnNcDestroy(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    HINSTANCE m_hModule;
    HWND m_hWnd = nullptr;
    bool m_bRegistered = false;
};

// The module's half-dial graph that paints, a module value of the module state; null when none does.
CRemainInkView*& CurrentSectorGraph();
