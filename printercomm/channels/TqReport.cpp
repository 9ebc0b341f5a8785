/*
 * Gives each report to one receiver; without window or callback it is dropped.
 */
#include "TqReport.h"

void TqReportTarget::Report(UINT uMsg, WPARAM wParam, LPARAM lParam) const {
    if (hWnd)
        PostMessageW(hWnd, uMsg, wParam, lParam);
    else if (pfnCallback)
        pfnCallback(pUserData, uMsg, wParam, lParam);
}
