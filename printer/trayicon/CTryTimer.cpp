#include "CTryTimer.h"

#include "DebugLog.h"

namespace {

// A tick of the system's clock: the timer's own message can come this much before its interval
// has passed as GetTickCount64 counts it.
constexpr ULONGLONG kClockTickMs = 16;

}  // namespace

void CTryTimer::Set(HWND hWnd, DWORD dwIntervalMs) {
    m_dwIntervalMs = dwIntervalMs;
    m_ullSetAt = GetTickCount64();
    m_bSet = SetTimer(hWnd, m_uId, dwIntervalMs, nullptr) != 0;
}

void CTryTimer::Kill(HWND hWnd) {
    KillTimer(hWnd, m_uId);
    m_bSet = false;
}

bool CTryTimer::TakeTick(HWND hWnd) {
    if (!m_bSet || GetTickCount64() - m_ullSetAt + kClockTickMs < m_dwIntervalMs) {
        WriteDebugLogNumber(L"CTryTimer::TakeTick : not the tick of timer", static_cast<int>(m_uId));
        return false;
    }
    Kill(hWnd);
    return true;
}
