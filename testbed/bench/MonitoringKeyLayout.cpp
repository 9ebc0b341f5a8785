/*
 * Builds a key order in the registry by creating filler keys and moving the printer's own key to
 * the end. Fillers are recognized by the prefix in their Name value, not by a list in memory, so
 * Remove() also clears those an earlier run left behind. Arrange() can change the printer's key
 * path, so callers must ask PrinterKey() again afterwards.
 */
#include "MonitoringKeyLayout.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include "CRegistryKey.h"
#include "MonitorTargetKey.h"

namespace {

constexpr wchar_t kOtherPrefix[] = L"KLV Bench other printer ";

std::wstring KeyPath(long long index) {
    wchar_t path[MAX_PATH];
    // Zero padding makes text order match number order: index 12 becomes P0000000000000012.
    _snwprintf(path, MAX_PATH, L"%s\\P%016lld", kZvlTargetPath, index);
    return path;
}

std::vector<std::wstring> Subkeys() {
    std::vector<std::wstring> names;
    CRegistryKey parent(HKEY_CURRENT_USER, kZvlTargetPath, FALSE, KEY_READ);
    for (DWORD i = 0; parent.IsOpen(); ++i) {
        CWStr name = parent.EnumKey(i);
        if (name.IsEmpty()) break;
        names.emplace_back(static_cast<LPCWSTR>(name));
    }
    return names;
}

CWStr NameOf(const std::wstring& path) {
    CRegistryKey key(HKEY_CURRENT_USER, path.c_str(), FALSE, KEY_READ);
    return key.IsOpen() ? key.QueryString(L"Name") : CWStr();
}

// Copies the key with its values and subkeys to a new path and removes the original.
bool MoveKey(const std::wstring& from, const std::wstring& to) {
    {
        // The block closes both keys before the source is deleted; a failed copy returns early and
        // leaves the source in place.
        CRegistryKey source(HKEY_CURRENT_USER, from.c_str(), FALSE, KEY_READ);
        CRegistryKey target;
        if (!source.IsOpen() || !target.Create(HKEY_CURRENT_USER, to.c_str(), KEY_ALL_ACCESS) ||
            RegCopyTreeW(source.GetHandle(), nullptr, target.GetHandle()) != ERROR_SUCCESS)
            return false;
    }
    return DeleteRegTree(from.c_str()) == 0;
}

long long IndexOf(const std::wstring& subkey) { return subkey.size() > 1 ? _wtoi64(subkey.c_str() + 1) : -1; }

}  // namespace

std::wstring MonitoringKeyLayout::PrinterKey() const {
    wchar_t path[MAX_PATH] = {};
    return GetTargetPrnKey(m_printer.c_str(), 0, path, MAX_PATH) == 0 ? path : L"";
}

void MonitoringKeyLayout::Remove() {
    // Subkeys() returns a finished list, so the deletions do not shift the indexes of a running
    // enumeration.
    for (const std::wstring& subkey : Subkeys()) {
        std::wstring path = std::wstring(kZvlTargetPath) + L"\\" + subkey;
        if (wcsncmp(NameOf(path), kOtherPrefix, wcslen(kOtherPrefix)) == 0) DeleteRegTree(path.c_str());
    }
}

int MonitoringKeyLayout::Arrange(int others) {
    Remove();
    std::wstring printerKey = PrinterKey();
    if (printerKey.empty()) return -1;
    // Other printers' keys at the lowest free indexes.
    for (long long i = 0, made = 0; made < others; ++i) {
        CRegistryKey key;
        if (!key.Create(HKEY_CURRENT_USER, KeyPath(i).c_str(), KEY_ALL_ACCESS)) continue;
        key.SetString(L"Name", (kOtherPrefix + std::to_wstring(i)).c_str());
        key.SetDWORD(L"Setting", 0);
        key.SetDWORD(L"Timer", 10);
        ++made;
    }
    // The printer's key moved behind every other key, with its values and subkeys.
    std::vector<std::wstring> subkeys = Subkeys();
    long long last = -1;
    for (const std::wstring& subkey : subkeys) last = std::max(last, IndexOf(subkey));
    // With 7 as the highest index, a printer key at 2 moves to 8, while one already at 7 stays.
    if (_wcsicmp(KeyPath(last).c_str(), printerKey.c_str()) != 0 && !MoveKey(printerKey, KeyPath(last + 1))) return -1;
    // Subtracts the printer's own key; keys of real printers count too, so the result can exceed
    // others.
    return static_cast<int>(Subkeys().size()) - 1;
}
