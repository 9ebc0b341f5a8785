// The ink-order reminder step that the status window runs after each status read: it tells a
// refill from the last levels seen, resets the reminder levels after one, and starts the
// driver's ink-order program at the level that is due. The object lives as long as its status
// window and remembers the last start, so that the same level is not started again until the
// ink or the reminder levels change.
#pragma once
#include <windows.h>

#include "CRootObject.h"
#include "PrinterStatusData.h"

class CInkOrderReminder : public CRootObject {
public:
    static constexpr int kNoStart = -1;

    ~CInkOrderReminder() override = default;

    // One step for a status of the printer information's printer (its monitoring key is the
    // printer information's CurrentUserKey). The level the program was started with, or kNoStart.
    int Step(const PrinterStatusData& status);
    // Forgets the last start (the printed job or the ink changed).
    void Forget() { m_bStarted = FALSE; }

private:
    BOOL m_bStarted = FALSE;
    int m_iLastLevel = 0;
    DWORD m_dwLastMinimum = 0;
    DWORD m_dwLastOrderLevel = 0;
};
