// The monitoring keys this module has found, by printer (or port) name: a key is looked for
// among all keys once and then opened by its path, as long as its value Name still names it.
#pragma once
#include <windows.h>

#include <vector>

#include "CWStr.h"

class CTargetKeyCache {
public:
    CTargetKeyCache() = default;
    CTargetKeyCache(const CTargetKeyCache&) = delete;
    CTargetKeyCache& operator=(const CTargetKeyCache&) = delete;

    // The subkey last found for the name (compared without regard to case); FALSE when none.
    BOOL Lookup(LPCWSTR lpszName, int iPortFlag, CWStr& szSubkey) const;
    void Remember(LPCWSTR lpszName, int iPortFlag, const CWStr& szSubkey);
    void Forget(LPCWSTR lpszName, int iPortFlag);

private:
    struct Entry {
        CWStr name;
        int iPortFlag;
        CWStr subkey;
    };
    // Kept small: a process watches a few printers; past this many the oldest names go.
    static constexpr size_t kMaxEntries = 64;

    mutable SRWLOCK m_lock = SRWLOCK_INIT;
    std::vector<Entry> m_entries;
};
