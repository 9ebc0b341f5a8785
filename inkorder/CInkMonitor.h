// Starts the driver's ink-monitor program (INKMONITOR_NAME) for an ink that runs low ("L") or
// out ("E"), at most once per ink and state: the per-ink record "IC_JP\PopupInk<nn>" of the
// printer information's monitoring key counts the notices started (Popup 0, 1 low, 2 empty)
// and holds the user's "do not show again" (IsPopup).
#pragma once
#include <windows.h>

#include "CRootObject.h"
#include "CWStr.h"

class CInkMonitor : public CRootObject {
public:
    ~CInkMonitor() override = default;

    // TRUE when the program was started for the printer and ink position.
    BOOL InkMonitorExec(LPCWSTR lpszPrinter, LPCWSTR lpszDriver, LPCWSTR lpszPort, LPCWSTR lpszModelID,
                        LPCWSTR lpszState, int iInkPosition);
    // Whether the program may be started for this ink and state.
    BOOL PopupCheck(LPCWSTR lpszDriver, LPCWSTR lpszPrinter, LPCWSTR lpszState, int iInkPosition);

    int GetInkPosition() const { return m_iInkPosition; }

    // The per-ink record below HKEY_CURRENT_USER: monitoring key + "\IC_JP\PopupInk" + nn.
    static CWStr PopupInkKey(int iInkPosition);

private:
    int m_iInkPosition = 0;
};
