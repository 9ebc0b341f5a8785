/*
 * Decides from one printer status whether the ink-order program is to be started and at which
 * level. Step compares the inks with the InkOrderLast_ values of the user's key; an ink above its
 * value counts as a refill and rewrites the InkOrderLevel_ values. The lowest of these levels is
 * then the threshold for the lowest ink. The InkOrderLast_ values are written at the end, because
 * the refill test needs the old ones.
 */
#include "CInkOrderReminder.h"

#include <algorithm>

#include "CInkOrder.h"
#include "CInkOrderInfo.h"
#include "CRegistryKey.h"
#include "CTraceLog.h"
#include "ModuleState.h"

namespace {

constexpr int kReminderInks = 6;

CWStr IndexedName(LPCWSTR lpszBase, int i) {
    CWStr name;
    name.Format(L"%s%d", lpszBase, i + 1);
    return name;
}

// The level a refill resets the reminder to: the highest border at or below the lowest ink.
DWORD ResetLevel(DWORD dwMinimum, const BorderLines& bl) {
    // With borders 20, 10, 5, 0 a lowest ink of 12 fails this test and passes the next, so the
    // level becomes 10 and the ink has to fall below 10 to be due again.
    if (dwMinimum >= static_cast<DWORD>(bl[0])) return static_cast<DWORD>(bl[0]);
    if (dwMinimum >= static_cast<DWORD>(bl[1])) return static_cast<DWORD>(bl[1]);
    if (dwMinimum >= static_cast<DWORD>(bl[2])) return static_cast<DWORD>(bl[2]);
    return static_cast<DWORD>(bl[3]);
}

// The level due for the lowest ink: the smallest border above it (0 when none is), the last
// border when the ink equals it.
int DueLevel(DWORD dwMinimum, const BorderLines& bl) {
    // With borders 20, 10, 5, 0 an ink of 7 gives 10 and an ink of 3 gives 5.
    int level = 0;
    if (dwMinimum < static_cast<DWORD>(bl[2]))
        level = bl[2];
    else if (dwMinimum < static_cast<DWORD>(bl[1]))
        level = bl[1];
    else if (dwMinimum < static_cast<DWORD>(bl[0]))
        level = bl[0];
    if (dwMinimum == static_cast<DWORD>(bl[3])) level = bl[3];
    return level;
}

}  // namespace

int CInkOrderReminder::Step(const PrinterStatusData& status) {
    CTraceLog log(L"CInkOrderReminder::Step");
    CInkOrder order;
    if (!CInkOrderInfo::GetEnablePopupState()) {
        log.Print(L"EnablePopup is 0\n");
        return kNoStart;
    }
    const int inks = std::min<int>(status.bInkCount, kMaxInks);
    if (inks == 0) return kNoStart;
    const int remembered = std::min(inks, kReminderInks);
    const BOOL bFeature = order.IsInkTankTypeKnown();
    LPCWSTR lpszKey = pBaseInfo->CurrentUserKey;
    CRegistryKey key(HKEY_CURRENT_USER, lpszKey, FALSE, KEY_ALL_ACCESS);
    const BOOL bKey = key.IsOpen();

    // A level above the last one seen means a new cartridge.
    BOOL bRefilled = FALSE;
    for (int i = 0; i < remembered && !bRefilled; ++i) {
        // A value not stored yet counts as 100, so a first status with inks up to 100 is not taken
        // for a refill.
        DWORD dwLast = bFeature && bKey ? key.QueryDWORD(IndexedName(L"InkOrderLast_", i), 100) : 0;
        bRefilled = status.bRemainingInk[i] > dwLast;
    }
    // The return on zero inks above keeps this range non-empty, which the dereference needs.
    DWORD dwMinimum = *std::min_element(status.bRemainingInk, status.bRemainingInk + inks);

    if (bRefilled && bFeature) {
        order.ReadBorderLine(pBaseInfo->DriverName);
        DWORD dwLevel = ResetLevel(dwMinimum, order.GetBorderLines());
        log.Print(L"refill : levels reset to %lu\n", dwLevel);
        for (int i = 0; i < kReminderInks; ++i) key.UpdateDWORD(IndexedName(L"InkOrderLevel_", i), dwLevel);
        m_bStarted = FALSE;
    }
    // Stays at the maximum when no level can be read.
    DWORD dwOrderLevel = 0xFFFFFFFF;
    if (bFeature && bKey) {
        for (int i = 0; i < kReminderInks; ++i) {
            dwOrderLevel = std::min(dwOrderLevel, key.QueryDWORD(IndexedName(L"InkOrderLevel_", i), 0xFFFFFFFF));
        }
    }

    BOOL bPopup = FALSE;
    int iLevel = 0;
    // An empty ink is due whatever the stored levels are; once a level is 0, the comparison below
    // could not catch it.
    if (dwMinimum == 0) {
        bPopup = TRUE;
    } else if (dwMinimum < dwOrderLevel) {
        bPopup = TRUE;
        iLevel = DueLevel(dwMinimum, order.GetBorderLines());
    }
    if (bFeature && bKey && key.QueryDWORD(L"InkOrderDisable", 0) == 1) bPopup = FALSE;
    // The same level for the same ink and reminder levels was started already.
    if (bPopup && m_bStarted && m_iLastLevel == iLevel && m_dwLastMinimum == dwMinimum &&
        m_dwLastOrderLevel == dwOrderLevel) {
        log.Print(L"level %d started already\n", iLevel);
        bPopup = FALSE;
    }

    int iStarted = kNoStart;
    // Only a successful start is remembered, so a failed one is tried again at the next step.
    if (bPopup && order.CheckPopupState(lpszKey) == 0 && order.CallInkOrder(status, iLevel) == 1) {
        iStarted = iLevel;
        m_bStarted = TRUE;
        m_iLastLevel = iLevel;
        m_dwLastMinimum = dwMinimum;
        m_dwLastOrderLevel = dwOrderLevel;
    }
    if (bFeature) {
        for (int i = 0; i < remembered; ++i) key.UpdateDWORD(IndexedName(L"InkOrderLast_", i), status.bRemainingInk[i]);
    }
    return iStarted;
}
