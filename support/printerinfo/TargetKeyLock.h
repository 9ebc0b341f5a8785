// The session's lock of the monitoring keys' find-or-create step: the look-up of a printer's key,
// the removal of stale keys and the claim of a new key run as one step against every other
// process of the user, so that one printer gets one key whichever process asks first.
#pragma once
#include "CSessionMutexHold.h"

class CTargetKeyLock {
public:
    CTargetKeyLock();

private:
    CSessionMutexHold m_hold;
};
