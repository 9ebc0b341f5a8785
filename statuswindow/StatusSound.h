// The one place the status window plays sounds. PlaySoundW under Wine reports success even for
// a missing sound, so every request is written to the trace log and can be handed to a
// recorder of the test programs instead of the sound system.
#pragma once
#include <windows.h>

using SoundPlayer = BOOL (*)(LPCWSTR pszSound, HMODULE hModule, DWORD fdwSound);

// Traces "PlaySoundW(<id or name>, <module>, <flags>) : <result>" and plays through the
// current player (PlaySoundW unless a recorder is set).
BOOL PlayStatusSound(LPCWSTR pszSound, HMODULE hModule, DWORD fdwSound);
// Replaces the player (null: PlaySoundW again); returns the previous one.
SoundPlayer SetSoundPlayer(SoundPlayer pfnPlayer);
