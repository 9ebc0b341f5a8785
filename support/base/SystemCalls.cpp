/*
 * Looks up system functions by name at run time, so that a missing one gives a plain failure value
 * instead of keeping this module from loading.
 */
#include "SystemCalls.h"

#include "SafeLibraryLoad.h"

HWND CallHtmlHelp(HWND hWnd, LPCWSTR lpszFile, UINT uCommand, DWORD_PTR dwData) {
    using PFN_HtmlHelpW = HWND(WINAPI*)(HWND, LPCWSTR, UINT, DWORD_PTR);
    // The static is set once, on the first call, and a failed lookup is kept too: later calls then
    // return null without another try.
    static const PFN_HtmlHelpW pfnHtmlHelp = GetProcAs<PFN_HtmlHelpW>(LoadLibrarySafely(L"hhctrl.ocx"), "HtmlHelpW");
    return pfnHtmlHelp ? pfnHtmlHelp(hWnd, lpszFile, uCommand, dwData) : nullptr;
}

BOOL CallPlaySound(LPCWSTR pszSound, HMODULE hModule, DWORD fdwSound) {
    using PFN_PlaySoundW = BOOL(WINAPI*)(LPCWSTR, HMODULE, DWORD);
    static const PFN_PlaySoundW pfnPlay =
        GetProcAs<PFN_PlaySoundW>(LoadLibraryExW(L"winmm.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32), "PlaySoundW");
    return pfnPlay ? pfnPlay(pszSound, hModule, fdwSound) : FALSE;
}

CModuleOwner LoadRichEditLibrary() { return CModuleOwner(L"RichEd32.Dll"); }

HRESULT CallGetStockIconInfo(SHSTOCKICONID siid, UINT uFlags, SHSTOCKICONINFO* pInfo) {
    using PFN_SHGetStockIconInfo = HRESULT(WINAPI*)(SHSTOCKICONID, UINT, SHSTOCKICONINFO*);
    // GetModuleHandleW takes no reference and loads nothing, so the lookup succeeds only when
    // Shell32.dll is already in the process.
    auto pfn = GetProcAs<PFN_SHGetStockIconInfo>(GetModuleHandleW(L"Shell32.dll"), "SHGetStockIconInfo");
    return pfn ? pfn(siid, uFlags, pInfo) : E_NOTIMPL;
}

BOOL IsWow64() {
    using PFN_IsWow64Process = BOOL(WINAPI*)(HANDLE, PBOOL);
    auto pfn = GetProcAs<PFN_IsWow64Process>(GetModuleHandleW(L"kernel32"), "IsWow64Process");
    BOOL bWow64 = FALSE;
    return pfn && pfn(GetCurrentProcess(), &bWow64) && bWow64;
}
