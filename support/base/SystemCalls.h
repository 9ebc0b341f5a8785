// The system functions the system binds at run time, each bound here and nowhere else: HTML
// Help, sound, the rich edit control's library, the shell's stock icons and the WOW64 test.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include "CModuleOwner.h"

// HtmlHelpW of hhctrl.ocx, loaded at the first call and kept for the process: HTML Help keeps
// its window only while its library stays loaded, and a help window outlives the dialog or
// status window that opened it. Null when the library or the function is missing.
HWND CallHtmlHelp(HWND hWnd, LPCWSTR lpszFile, UINT uCommand, DWORD_PTR dwData);

// PlaySoundW of the multimedia library, loaded at the first sound and kept for the process (an
// asynchronous sound plays on after the call); FALSE when it cannot be had.
BOOL CallPlaySound(LPCWSTR pszSound, HMODULE hModule, DWORD fdwSound);

// RichEd32.Dll from the program's or the system folder; it registers the window class "RichEdit"
// while it is loaded.
CModuleOwner LoadRichEditLibrary();

// SHGetStockIconInfo of the loaded shell library; E_NOTIMPL where the shell has none.
HRESULT CallGetStockIconInfo(SHSTOCKICONID siid, UINT uFlags, SHSTOCKICONINFO* pInfo);

// TRUE for a 32-bit process on 64-bit Windows; FALSE where IsWow64Process is missing.
BOOL IsWow64();
