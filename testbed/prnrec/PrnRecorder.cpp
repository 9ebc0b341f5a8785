// Stand-in of a model's library (the profile's PrnDll): its export PrSetRegDefaultValue
// counts and records each call under HKCU\Software\KLVTest\PrnRecorder, then hands the
// call to the host program's own PrSetRegDefaultValue when the host exports one (as the
// status-monitor library does when it is the model's library itself).
// Built three ways: with the export, without it (KLV_PRN_NO_EXPORT) and as a library that
// refuses to load (KLV_PRN_FAIL_LOAD).
#include <windows.h>

namespace {

constexpr wchar_t kRecordKey[] = L"Software\\KLVTest\\PrnRecorder";

using SetDefaultsFunc = int(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR);

#ifndef KLV_PRN_NO_EXPORT
void RecordText(HKEY key, const wchar_t* name, LPCWSTR text) {
    if (!text) text = L"";
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                   static_cast<DWORD>((lstrlenW(text) + 1) * sizeof(wchar_t)));
}

void RecordCall(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR model, LPCWSTR datFile) {
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kRecordKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    DWORD calls = 0, size = sizeof calls;
    RegQueryValueExW(key, L"Calls", nullptr, nullptr, reinterpret_cast<BYTE*>(&calls), &size);
    ++calls;
    RegSetValueExW(key, L"Calls", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&calls), sizeof calls);
    RecordText(key, L"Printer", printer);
    RecordText(key, L"Driver", driver);
    RecordText(key, L"Port", port);
    RecordText(key, L"Model", model);
    RecordText(key, L"DatFile", datFile ? datFile : L"(null)");
    RegCloseKey(key);
}
#endif

}  // namespace

#ifndef KLV_PRN_NO_EXPORT
extern "C" int WINAPI PrSetRegDefaultValue(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR model,
                                           LPCWSTR datFile) {
    RecordCall(printer, driver, port, model, datFile);
    auto host = reinterpret_cast<SetDefaultsFunc>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(nullptr), "PrSetRegDefaultValue")));
    return host ? host(printer, driver, port, model, datFile) : 0;
}
#else
extern "C" int WINAPI PrSomethingElse() { return 0; }
#endif

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
#ifdef KLV_PRN_FAIL_LOAD
    if (reason == DLL_PROCESS_ATTACH) return FALSE;
#else
    (void)reason;
#endif
    return TRUE;
}
