/*
 * Keeps language choices in a list guarded by one lock and gives one back only while the disk
 * still agrees with it. Lookup compares the profile's present stamp with the kept one and then
 * tests the libraries the choice had looked at; Remember replaces the entry of the same profile
 * and language. Lookup touches the disk only outside the lock.
 */
#include "LanguageSectionCache.h"

#include <algorithm>
#include <utility>

#include "SrwLockScope.h"

namespace {

bool SameStamp(const FILETIME& written, DWORD dwSizeHigh, DWORD dwSizeLow, const WIN32_FILE_ATTRIBUTE_DATA& stamp) {
    return CompareFileTime(&written, &stamp.ftLastWriteTime) == 0 && dwSizeHigh == stamp.nFileSizeHigh &&
           dwSizeLow == stamp.nFileSizeLow;
}

}  // namespace

BOOL CLanguageSectionCache::ProfileStamp(LPCWSTR lpszProfile, WIN32_FILE_ATTRIBUTE_DATA& stamp) {
    return GetFileAttributesExW(lpszProfile, GetFileExInfoStandard, &stamp);
}

BOOL CLanguageSectionCache::Lookup(LPCWSTR lpszProfile, LANGID wLangId, CWStr& szSection) const {
    WIN32_FILE_ATTRIBUTE_DATA stamp{};
    if (!ProfileStamp(lpszProfile, stamp)) return FALSE;
    std::vector<CWStr> libraries;
    {
        CSrwLockScope lock(m_lock);
        auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
            return e.wLangId == wLangId && lstrcmpiW(e.profile, lpszProfile) == 0;
        });
        if (it == m_entries.end() || !SameStamp(it->written, it->dwSizeHigh, it->dwSizeLow, stamp)) return FALSE;
        szSection = it->section;
        // Copied because another thread may replace or drop the entry once the lock is released.
        libraries = it->libraries;
    }
    for (size_t i = 0; i < libraries.size(); ++i) {
        // With a chosen section and three paths, the first two must be missing and the third
        // present. A library that has turned up earlier in the order could change the choice, so
        // it voids the entry.
        const bool bChosen = !szSection.IsEmpty() && i + 1 == libraries.size();
        if ((GetFileAttributesW(libraries[i]) != INVALID_FILE_ATTRIBUTES) != bChosen) return FALSE;
    }
    return TRUE;
}

void CLanguageSectionCache::Remember(LPCWSTR lpszProfile, LANGID wLangId, const WIN32_FILE_ATTRIBUTE_DATA& stamp,
                                     const CWStr& szSection, std::vector<CWStr> libraries) {
    CSrwLockScope lock(m_lock);
    std::erase_if(m_entries,
                  [&](const Entry& e) { return e.wLangId == wLangId && lstrcmpiW(e.profile, lpszProfile) == 0; });
    // New entries go to the end, so the front one was stored longest ago.
    if (m_entries.size() >= kMaxEntries) m_entries.erase(m_entries.begin());
    m_entries.push_back({CWStr(lpszProfile), wLangId, stamp.ftLastWriteTime, stamp.nFileSizeHigh, stamp.nFileSizeLow,
                         szSection, std::move(libraries)});
}
