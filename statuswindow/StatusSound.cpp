#include "StatusSound.h"

#include <windows.h>
#include <mmsystem.h>

#include <atomic>

#include "CTraceLog.h"
#include "SystemCalls.h"

namespace {

// The system's player binds PlaySoundW at the first sound: a library that never plays a sound
// does not load the multimedia library.
std::atomic<SoundPlayer> g_pfnPlayer{CallPlaySound};

}  // namespace

BOOL PlayStatusSound(LPCWSTR pszSound, HMODULE hModule, DWORD fdwSound) {
    CTraceLog log;
    const BOOL bResult = g_pfnPlayer.load()(pszSound, hModule, fdwSound);
    if (IS_INTRESOURCE(pszSound)) {
        log.Print(L"PlaySoundW(%u, %p, 0x%X) : %d\n", static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(pszSound)),
                  hModule, fdwSound, bResult);
    } else {
        log.Print(L"PlaySoundW(%s, %p, 0x%X) : %d\n", pszSound ? pszSound : L"(none)", hModule, fdwSound, bResult);
    }
    return bResult;
}

SoundPlayer SetSoundPlayer(SoundPlayer pfnPlayer) {
    return g_pfnPlayer.exchange(pfnPlayer ? pfnPlayer : CallPlaySound);
}
