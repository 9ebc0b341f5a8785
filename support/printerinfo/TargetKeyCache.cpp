/*
 * Keeps a small list of found subkeys, searched from the front under the object's lock. Name and
 * port flag together identify an entry, so the same text can stand once as a printer and once as a
 * port.
 */
#include "TargetKeyCache.h"

#include <algorithm>

#include "SrwLockScope.h"

BOOL CTargetKeyCache::Lookup(LPCWSTR lpszName, int iPortFlag, CWStr& szSubkey) const {
    CSrwLockScope lock(m_lock);
    for (const Entry& e : m_entries) {
        if (e.iPortFlag == iPortFlag && lstrcmpiW(e.name, lpszName) == 0) {
            szSubkey = e.subkey;
            return TRUE;
        }
    }
    return FALSE;
}

void CTargetKeyCache::Remember(LPCWSTR lpszName, int iPortFlag, const CWStr& szSubkey) {
    CSrwLockScope lock(m_lock);
    for (Entry& e : m_entries) {
        if (e.iPortFlag == iPortFlag && lstrcmpiW(e.name, lpszName) == 0) {
            // Updated in place: the entry keeps its age and no second one arises.
            e.subkey = szSubkey;
            return;
        }
    }
    // The front entry was added first, so a 65th name pushes out the first, however recently that
    // was looked up.
    if (m_entries.size() >= kMaxEntries) m_entries.erase(m_entries.begin());
    m_entries.push_back({CWStr(lpszName), iPortFlag, szSubkey});
}

void CTargetKeyCache::Forget(LPCWSTR lpszName, int iPortFlag) {
    CSrwLockScope lock(m_lock);
    std::erase_if(m_entries,
                  [&](const Entry& e) { return e.iPortFlag == iPortFlag && lstrcmpiW(e.name, lpszName) == 0; });
}
