// The buy-ink links of the buttons pane and of the progress pane: owner-drawn buttons with a
// yellow face and a bold caption.
#pragma once
#include <windows.h>
#include "COwnerDrawButton.h"

// Colour of the links' face and of the dialog's background behind link 388.
constexpr COLORREF kBuyInkLinkColor = RGB(255, 204, 0);

// Attaches the link to its button and sets its face, caption and font.
void SetUpBuyInkLink(COwnerDrawButton& link, HWND hButton);
