// A bitmap picture over a static control: shows one bitmap resource or cycles several (timer 20),
// can treat magenta as transparent, and draws an overlay icon and a blinking icon over it.
#pragma once
#include <windows.h>

#include <memory>

#include "CControlSubclass.h"
#include "Owners.h"

struct OverlayIcon {
    int iIconId;
    int x, y;
    int iWidth, iHeight;
    int bBlink;
};

class CPictureCtrl {
public:
    CPictureCtrl() = default;
    virtual ~CPictureCtrl() = default;
    CPictureCtrl(const CPictureCtrl&) = delete;
    CPictureCtrl& operator=(const CPictureCtrl&) = delete;

    // Stores the transparent flag and subclasses the control (the object's window when 0).
    void Attach(HWND hControl, BOOL bTransparent);
    // One bitmap (count 1) or an animation of several; 0 for null ids, and when the frame list
    // cannot be had (the last id is then shown). A count of 0 or less stops any animation.
    BOOL SetAnimation(int iCount, const int* pIds);
    void StopAnimation();
    // Holds the timer of an animation or a blinking overlay while the picture cannot be seen,
    // and runs it again; the frames and the overlay stay as they are.
    void PauseTimer();
    void ResumeTimer();
    // Sets or (null) clears the overlay icon; a blinking one runs the timer.
    void SetOverlayIcon(const OverlayIcon* pIcon);

    static const UINT_PTR TIMER_ID = 20;
    static const COLORREF TRANSPARENT_COLOR = RGB(0xFF, 0x00, 0xFF);

    HWND m_hWnd = nullptr;
    int m_iWidth = 0;  // size of the picture drawn
    int m_iHeight = 0;
    int m_iBitmapId = 0;
    std::unique_ptr<int[]> m_pFrames;
    int m_iCurrentFrame = 0;
    int m_iFrameCount = 0;
    UINT_PTR m_uTimer = 0;
    HINSTANCE m_hModule = nullptr;  // 0: the bitmap library, else the resource library
    OverlayIcon m_overlay{};
    int m_bOverlayShown = 0;
    int m_iBlinkIconId = 0;  // an icon blinking over the picture (its owner runs the timer)
    CIconOwner m_hBlinkIcon;
    int m_bBlinkState = 0;
    int m_bTransparent = 0;
    HBRUSH m_hBackBrush = nullptr;  // behind a transparent picture; 0: button face
    int m_iPeriod = 500;

protected:
    void Paint();
    void DrawTransparent(HDC hdc, HBITMAP hBitmap);
    void OnTimer();
    void ShowBitmap(int iId);
    void StartTimer();

    LRESULT WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    CControlSubclass m_subclass;
};
