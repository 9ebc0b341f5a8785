#include "StatusSound.h"

#include <windows.h>
#include <mmsystem.h>

#include <atomic>

#include "CTraceLog.h"

namespace {

// PlaySoundW from the multimedia library, loaded at the first sound and kept for the process
// (an asynchronous sound plays on after the call): a library that never plays a sound does not
// load it.
BOOL SystemPlayer(LPCWSTR pszSound, HMODULE hModule, DWORD fdwSound) {
    using PlaySoundFunc = BOOL(WINAPI*)(LPCWSTR, HMODULE, DWORD);
    static const PlaySoundFunc pfnPlay = [] {
        HMODULE hWinmm = LoadLibraryExW(L"winmm.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return hWinmm
                   ? reinterpret_cast<PlaySoundFunc>(reinterpret_cast<void (*)()>(GetProcAddress(hWinmm, "PlaySoundW")))
                   : nullptr;
    }();
    return pfnPlay ? pfnPlay(pszSound, hModule, fdwSound) : FALSE;
}

std::atomic<SoundPlayer> g_pfnPlayer{SystemPlayer};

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

SoundPlayer SetSoundPlayer(SoundPlayer pfnPlayer) { return g_pfnPlayer.exchange(pfnPlayer ? pfnPlayer : SystemPlayer); }
