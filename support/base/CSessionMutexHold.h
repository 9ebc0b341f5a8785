// A named mutex of the user's session, held for a scope: the step that needs it runs as one step
// against every other process of the user. Any program of the user can make or hold the name
// first: a mutex whose holder died is taken all the same (Wine reports it as an ordinary wait);
// one still held after the bounded wait, or a name that another kind of object took, lets the step
// go on without the lock, logged with the text given, as it would have gone without any.
#pragma once
#include <windows.h>

#include "Owners.h"

class CSessionMutexHold {
public:
    CSessionMutexHold(LPCWSTR lpszName, DWORD dwWaitMs, LPCWSTR lpszNotHadLog);
    ~CSessionMutexHold() {
        if (m_held) ReleaseMutex(m_held.Get());
    }
    CSessionMutexHold(const CSessionMutexHold&) = delete;
    CSessionMutexHold& operator=(const CSessionMutexHold&) = delete;

private:
    // The mutex, held by this thread; none when it was not had.
    CScopedHandle m_held;
};
