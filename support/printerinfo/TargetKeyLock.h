// The session's lock of the monitoring keys' find-or-create step: the look-up of a printer's key,
// the removal of stale keys and the claim of a new key run as one step against every other
// process of the user, so that one printer gets one key whichever process asks first.
#pragma once
#include <windows.h>

#include "Owners.h"

// Held from its making to its end. Any program of the user can make or hold the named mutex
// first: a mutex whose holder died is taken all the same (Wine reports it as an ordinary wait);
// one still held after a bounded wait, or a name that another kind of object took, lets the step
// go on without the lock (logged), as it would have gone without any.
class CTargetKeyLock {
public:
    CTargetKeyLock() : m_held(Take()) {}
    ~CTargetKeyLock() {
        if (m_held) ReleaseMutex(m_held.Get());
    }
    CTargetKeyLock(const CTargetKeyLock&) = delete;
    CTargetKeyLock& operator=(const CTargetKeyLock&) = delete;

private:
    // The mutex, held by this thread; none when it was not had.
    static CScopedHandle Take();

    CScopedHandle m_held;
};
