#include "TargetKeyLock.h"

#include "DebugLog.h"

namespace {

constexpr WCHAR kTargetKeyLockName[] = L"KlvTargetKeyLock";
constexpr DWORD kTargetKeyLockWaitMs = 10000;

}  // namespace

CScopedHandle CTargetKeyLock::Take() {
    CScopedHandle mutex(CreateMutexW(nullptr, FALSE, kTargetKeyLockName));
    const DWORD dwWait = mutex ? WaitForSingleObject(mutex.Get(), kTargetKeyLockWaitMs) : WAIT_FAILED;
    if (dwWait == WAIT_OBJECT_0 || dwWait == WAIT_ABANDONED) return mutex;
    WriteDebugLog(L"monitoring key lock not had: going on without it");
    return CScopedHandle();
}
