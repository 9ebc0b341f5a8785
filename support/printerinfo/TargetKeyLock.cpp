/*
 * Constructing the lock waits up to 10000 ms for a named mutex, then goes on either way.
 */
#include "TargetKeyLock.h"

namespace {

constexpr WCHAR kTargetKeyLockName[] = L"KlvTargetKeyLock";
constexpr DWORD kTargetKeyLockWaitMs = 10000;

}  // namespace

CTargetKeyLock::CTargetKeyLock()
    : m_hold(kTargetKeyLockName, kTargetKeyLockWaitMs, L"monitoring key lock not had: going on without it") {}
