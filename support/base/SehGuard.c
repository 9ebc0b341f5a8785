/* Compiled by clang for x86_64-w64-mingw32 with -fms-extensions: __try/__except registers a
   scope with __C_specific_handler, which g++ cannot express. */
#include <windows.h>
#include <stdbool.h>

bool SehTryCall(void (*fn)(void* ctx), void* ctx, DWORD* pdwCode) {
    DWORD dwCode = 0;
    bool bCompleted = true;
    __try {
        fn(ctx);
    } __except (dwCode = GetExceptionCode(), EXCEPTION_EXECUTE_HANDLER) {
        bCompleted = false;
    }
    if (pdwCode) *pdwCode = bCompleted ? 0 : dwCode;
    return bCompleted;
}
