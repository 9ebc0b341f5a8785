#include "CCriticalLock.h"

#include "SehGuard.h"

CCriticalLock::~CCriticalLock() { Delete(); }

// InitializeCriticalSection may raise STATUS_NO_MEMORY; the lock then stays uninitialised and
// unused. Any other exception is not ours to handle and is raised again, non-continuable.
BOOL CCriticalLock::Initialize() {
    if (m_bInitialized) return TRUE;
    m_bInitialized = TRUE;
    DWORD dwCode = 0;
    if (!SehTry([this] { InitializeCriticalSection(&m_cs); }, &dwCode)) {
        m_bInitialized = FALSE;
        m_cs = CRITICAL_SECTION{};
        if (dwCode != static_cast<DWORD>(STATUS_NO_MEMORY))
            RaiseException(dwCode, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    }
    return m_bInitialized;
}

void CCriticalLock::Leave() {
    if (m_bInitialized) LeaveCriticalSection(&m_cs);
}

void CCriticalLock::Delete() {
    if (!m_bInitialized) return;
    DeleteCriticalSection(&m_cs);
    m_bInitialized = FALSE;
    m_cs = CRITICAL_SECTION{};
}
