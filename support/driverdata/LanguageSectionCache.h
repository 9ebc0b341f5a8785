// The language section chosen for each model profile and language, kept while the profile
// file stays as it was (same time of last write and size) and the resource libraries the
// choice looked at are still as they were: those passed over still missing, the chosen one
// still there.
#pragma once
#include <windows.h>

#include <vector>

#include "CWStr.h"

class CLanguageSectionCache {
public:
    CLanguageSectionCache() = default;
    CLanguageSectionCache(const CLanguageSectionCache&) = delete;
    CLanguageSectionCache& operator=(const CLanguageSectionCache&) = delete;

    // The section kept for the profile and language; FALSE when none is kept or the profile
    // or one of the libraries changed since.
    BOOL Lookup(LPCWSTR lpszProfile, LANGID wLangId, CWStr& szSection) const;
    // Keeps the section chosen from the profile as it was when the choice began (stamp from
    // ProfileStamp) and the libraries the choice looked at, in order: all missing but the last,
    // which is the chosen section's (all missing when the section is empty).
    void Remember(LPCWSTR lpszProfile, LANGID wLangId, const WIN32_FILE_ATTRIBUTE_DATA& stamp, const CWStr& szSection,
                  std::vector<CWStr> libraries);

    // The profile file's time of last write and size; FALSE when it cannot be read.
    static BOOL ProfileStamp(LPCWSTR lpszProfile, WIN32_FILE_ATTRIBUTE_DATA& stamp);

private:
    struct Entry {
        CWStr profile;
        LANGID wLangId;
        FILETIME written;
        DWORD dwSizeHigh, dwSizeLow;
        CWStr section;
        std::vector<CWStr> libraries;
    };
    static constexpr size_t kMaxEntries = 16;

    mutable SRWLOCK m_lock = SRWLOCK_INIT;
    std::vector<Entry> m_entries;
};
