// A level bar with an icon drawn over it, centred horizontally at a given top offset.
#pragma once
#include "CLevelBar.h"

class CIconLevelBar : public CLevelBar {
public:
    void Paint(HDC hdc) override;

    HINSTANCE m_hModule = nullptr;  // 0: the bitmap library, else the resource library
    int m_iIconId = 0;
    int m_iIconTop = 0;
    int m_iIconWidth = 0;
    int m_iIconHeight = 0;
    int m_bShowIcon = 0;
};
