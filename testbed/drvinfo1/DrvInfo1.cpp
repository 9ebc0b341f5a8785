// Stand-in of the printer driver's registry library. It answers reads of local-machine keys
// from a store of its own: the INI file beside the DLL with the DLL's name and ".ini", whose
// sections are key paths below HKEY_LOCAL_MACHINE. A value "dword:XXXXXXXX" (hexadecimal) is
// a REG_DWORD, anything else a REG_SZ. A key of the maker's ("Software\Zorva\...") that the
// store lacks is opened in the real registry (read access), so tests can set the local-machine
// values a reader expects; other keys stay unknown to the library. Ordinal 4 opens
// a key, 11 reads a value, 7 closes; the other ordinals exist only to be bound and answer
// ERROR_CALL_NOT_IMPLEMENTED.
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr DWORD kKeyMagic = 0x4B564944;  // "DIVK"

struct StoreKey {
    DWORD magic = kKeyMagic;
    std::wstring section;
};

std::wstring StorePath() {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&StorePath), &self);
    wchar_t path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return {};
    std::wstring s(path, n);
    size_t dot = s.find_last_of(L'.');
    return (dot == std::wstring::npos ? s : s.substr(0, dot)) + L".ini";
}

bool SectionExists(const std::wstring& store, const std::wstring& section) {
    std::vector<wchar_t> buf(4096);
    return GetPrivateProfileSectionW(section.c_str(), buf.data(), static_cast<DWORD>(buf.size()), store.c_str()) > 0;
}

// Keys of the store are this module's heap objects; everything else came from the registry.
// Made when the library loads, not on first use: a guarded first use would start the thread
// runtime's record for the caller's thread, which outlives the library.
std::vector<StoreKey*> s_storeKeys;

std::vector<StoreKey*>& StoreKeys() { return s_storeKeys; }

bool IsRegistryKey(HKEY key) {
    const auto& keys = StoreKeys();
    return key && std::find(keys.begin(), keys.end(), reinterpret_cast<StoreKey*>(key)) == keys.end();
}

StoreKey* AsKey(HKEY key) {
    auto* k = reinterpret_cast<StoreKey*>(key);
    return (k && k->magic == kKeyMagic) ? k : nullptr;
}

}  // namespace

extern "C" {

LONG WINAPI DrvInfoOpenKey(HKEY root, LPCWSTR subKey, DWORD, REGSAM, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (root != HKEY_LOCAL_MACHINE || !subKey || !*subKey) return ERROR_FILE_NOT_FOUND;
    std::wstring store = StorePath();
    if (store.empty() || !SectionExists(store, subKey)) {
        if (_wcsnicmp(subKey, L"Software\\Zorva\\", 15) != 0) return ERROR_FILE_NOT_FOUND;
        return RegOpenKeyExW(root, subKey, 0, KEY_READ, result);
    }
    auto* key = new StoreKey;
    key->section = subKey;
    StoreKeys().push_back(key);
    *result = reinterpret_cast<HKEY>(key);
    return ERROR_SUCCESS;
}

LONG WINAPI DrvInfoQueryValue(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
    if (IsRegistryKey(key)) return RegQueryValueExW(key, name, reserved, type, data, size);
    StoreKey* k = AsKey(key);
    if (!k || !size) return ERROR_INVALID_HANDLE;
    wchar_t text[1024] = {};
    const wchar_t* missing = L"\x01";
    GetPrivateProfileStringW(k->section.c_str(), name ? name : L"", missing, text, 1024, StorePath().c_str());
    if (wcscmp(text, missing) == 0) return ERROR_FILE_NOT_FOUND;

    std::vector<BYTE> bytes;
    DWORD valueType = REG_SZ;
    if (_wcsnicmp(text, L"dword:", 6) == 0) {
        valueType = REG_DWORD;
        DWORD number = wcstoul(text + 6, nullptr, 16);
        bytes.assign(reinterpret_cast<BYTE*>(&number), reinterpret_cast<BYTE*>(&number) + sizeof number);
    } else {
        size_t chars = wcslen(text) + 1;
        bytes.assign(reinterpret_cast<BYTE*>(text), reinterpret_cast<BYTE*>(text) + chars * sizeof(wchar_t));
    }
    if (type) *type = valueType;
    DWORD needed = static_cast<DWORD>(bytes.size());
    if (!data) {
        *size = needed;
        return ERROR_SUCCESS;
    }
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    memcpy(data, bytes.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

LONG WINAPI DrvInfoCloseKey(HKEY key) {
    if (IsRegistryKey(key)) return RegCloseKey(key);
    StoreKey* k = AsKey(key);
    if (!k) return ERROR_INVALID_HANDLE;
    k->magic = 0;
    auto& keys = StoreKeys();
    keys.erase(std::find(keys.begin(), keys.end(), k));
    delete k;
    return ERROR_SUCCESS;
}

#define KLV_DRVINFO_STUB(n) \
    LONG WINAPI DrvInfoStub##n() { return ERROR_CALL_NOT_IMPLEMENTED; }
// clang-format off
KLV_DRVINFO_STUB(1)
KLV_DRVINFO_STUB(2)
KLV_DRVINFO_STUB(3)
KLV_DRVINFO_STUB(5)
KLV_DRVINFO_STUB(6)
KLV_DRVINFO_STUB(8)
KLV_DRVINFO_STUB(9)
KLV_DRVINFO_STUB(10)
KLV_DRVINFO_STUB(12)
KLV_DRVINFO_STUB(13)
KLV_DRVINFO_STUB(14)
KLV_DRVINFO_STUB(15)
KLV_DRVINFO_STUB(16)
KLV_DRVINFO_STUB(17)
KLV_DRVINFO_STUB(18)
KLV_DRVINFO_STUB(19)
KLV_DRVINFO_STUB(20)
// clang-format on
#undef KLV_DRVINFO_STUB

}  // extern "C"
