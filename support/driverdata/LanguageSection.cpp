/*
 * Picks the section of a profile that suits a language and whose resource library exists, and
 * reads keys from it. GetLanguageSectionFor first asks the cache in DriverData(); on a miss
 * ChooseLanguageSection parses the section "Language", ranks the entries with Pick and looks for
 * their libraries on disk. The outcome goes into the cache together with the paths looked at.
 * GetLangProfileString does the same for the user's default language and then reads one key of the
 * chosen section.
 */
#include "LanguageSection.h"

#include <strsafe.h>

#include <vector>

#include "CTraceLog.h"
#include "DriverDataFile.h"
#include "DriverDataState.h"
#include "SystemHelpers.h"

namespace {

constexpr DWORD kEnglishUs = 1033;
constexpr WORD kPrimaryEnglish = 9;
// The section "Language" is read whole: its buffer grows up to this many characters.
constexpr DWORD kMaxSectionChars = 1u << 20;

struct LanguageEntry {
    CWStr section;
    WORD primary = 0;
    WORD sub = 0;
};

// A hexadecimal field read digit by digit into 16 bits; other characters are skipped.
WORD ParseHexField(LPCWSTR first, LPCWSTR last) {
    WORD value = 0;
    for (LPCWSTR p = first; p < last; ++p) {
        int digit = -1;
        if (*p >= L'0' && *p <= L'9')
            digit = *p - L'0';
        else if (*p >= L'A' && *p <= L'F')
            digit = *p - L'A' + 10;
        else if (*p >= L'a' && *p <= L'f')
            digit = *p - L'a' + 10;
        // The cast keeps the low 16 bits, so only the last four digits of a longer field count.
        // "0x09" gives 9, since the x is skipped.
        if (digit >= 0) value = static_cast<WORD>((value << 4) | digit);
    }
    return value;
}

// Entries "section=primary,sub[,...]" of the profile's section "Language".
BOOL ReadLanguageEntries(LPCWSTR lpszProfile, std::vector<LanguageEntry>& entries) {
    std::vector<WCHAR> buffer;
    DWORD length = 0;
    for (DWORD size = 128;; size *= 2) {
        if (size > kMaxSectionChars) return FALSE;
        buffer.assign(size, L'\0');
        length = GetPrivateProfileSectionW(L"Language", buffer.data(), size, lpszProfile);
        // GetPrivateProfileSectionW returns size - 2 when the section was cut, so that length
        // leads to another round with twice the buffer. The sizes run from 128 to 1048576
        // characters; beyond that the read fails.
        if (length < size - 2) break;
    }
    // Each entry ends with a NUL and an empty one closes the list, hence the step of length plus
    // one.
    for (LPCWSTR entry = buffer.data(); *entry && entry < buffer.data() + length; entry += lstrlenW(entry) + 1) {
        LPCWSTR equals = wcschr(entry, L'=');
        if (!equals) continue;
        LanguageEntry parsed;
        CWStr text(entry);
        parsed.section = text.Left(static_cast<int>(equals - entry));
        LPCWSTR primary = equals + 1;
        // Only the first two fields are read, and without a comma sub stays 0. "X=09,04,1" gives
        // primary 9 and sub 4.
        LPCWSTR comma = wcschr(primary, L',');
        LPCWSTR primaryEnd = comma ? comma : primary + lstrlenW(primary);
        parsed.primary = ParseHexField(primary, primaryEnd);
        if (comma) {
            LPCWSTR sub = comma + 1;
            LPCWSTR subEnd = wcschr(sub, L',');
            parsed.sub = ParseHexField(sub, subEnd ? subEnd : sub + lstrlenW(sub));
        }
        entries.push_back(parsed);
    }
    return TRUE;
}

// Goes from strict to loose: both parts equal, then the primary language alone, then any English
// entry, then the first entry. A language identifier holds the primary language in its low 10 bits
// and the sub-language above them: 1033 is 0x409, so primary 9 and sub 1. The result points into
// the vector, which must outlive it unchanged, and is null only when the vector is empty.
const LanguageEntry* Pick(const std::vector<LanguageEntry>& entries, LANGID wLangId) {
    WORD primary = wLangId & 0x3FF, sub = wLangId >> 10;
    for (const LanguageEntry& e : entries) {
        if (e.primary == primary && e.sub == sub) return &e;
    }
    for (const LanguageEntry& e : entries) {
        if (e.primary == primary) return &e;
    }
    for (const LanguageEntry& e : entries) {
        if (e.primary == kPrimaryEnglish) return &e;
    }
    return entries.empty() ? nullptr : &entries.front();
}

// The path of the entry's resource library; empty when the profile names none.
CWStr ResDllPath(LPCWSTR lpszProfile, const LanguageEntry& entry) {
    CWStr name = ReadIniValue(lpszProfile, entry.section, L"ResDll", MAX_PATH);
    return name.IsEmpty() ? CWStr() : ProfileFolderFile(lpszProfile, name);
}

// The section for the language whose resource library is there: the language's own, else
// English (United States), else the first with its library; empty when none has it. The
// libraries looked at go to `checked` in order. -3 when the section "Language" cannot be read.
int ChooseLanguageSection(LANGID wLangId, LPCWSTR lpszProfile, CWStr& section, std::vector<CWStr>& checked) {
    std::vector<LanguageEntry> entries;
    if (!ReadLanguageEntries(lpszProfile, entries)) return -3;
    // The two picks come before the profile's own order, so an entry can be tried, and its path
    // recorded, more than once. The pointers hold because entries no longer grows.
    std::vector<const LanguageEntry*> order = {Pick(entries, wLangId), Pick(entries, kEnglishUs)};
    for (const LanguageEntry& e : entries) order.push_back(&e);
    // A failed cache lookup may have left an outdated name here.
    section.Empty();
    for (const LanguageEntry* candidate : order) {
        CWStr path = candidate ? ResDllPath(lpszProfile, *candidate) : CWStr();
        if (path.IsEmpty()) continue;
        // Recorded before the test, so that the chosen library is the last one in the list; the
        // cache's Lookup depends on that.
        checked.push_back(path);
        if (IsFileExist(path)) {
            section = candidate->section;
            break;
        }
    }
    return 0;
}

}  // namespace

CWStr ProfileFolderFile(LPCWSTR lpszProfile, LPCWSTR lpszFile) {
    CWStr folder(lpszProfile);
    int slash = folder.ReverseFind();
    if (slash < 0 || !lpszFile) return CWStr();
    CWStr path = folder.Left(slash + 1) + lpszFile;
    // MAX_PATH includes the closing NUL, so the longest path returned has 259 characters.
    return path.GetLength() < MAX_PATH ? path : CWStr();
}

int GetLanguageSectionFor(LANGID wLangId, LPWSTR lpszOut, DWORD cbOut, LPCWSTR lpszProfile, DWORD* pcbNeeded) {
    CTraceLog log(L"GetLanguageSection()");
    if (!lpszProfile || !*lpszProfile) return -1;
    CLanguageSectionCache& cache = DriverData().LanguageSections;
    CWStr section;
    if (!cache.Lookup(lpszProfile, wLangId, section)) {
        // The profile's stamp is taken before it is read: a change during the read is seen next time.
        WIN32_FILE_ATTRIBUTE_DATA stamp{};
        const BOOL bStamp = CLanguageSectionCache::ProfileStamp(lpszProfile, stamp);
        std::vector<CWStr> checked;
        int iResult = ChooseLanguageSection(wLangId, lpszProfile, section, checked);
        // A failed read is not cached, so the next call reads the profile again.
        if (iResult < 0) return iResult;
        // Without a stamp a later change could not be noticed, so the choice is not kept. An empty
        // section is kept like any other.
        if (bStamp) cache.Remember(lpszProfile, wLangId, stamp, section, std::move(checked));
    }
    DWORD cbNeeded = (section.GetLength() + 1) * sizeof(WCHAR);
    // The size is reported before the buffer is tested, so a call with a null buffer learns it
    // along with the -4. A name of 5 characters needs (5 + 1) * 2 = 12 bytes.
    if (pcbNeeded) *pcbNeeded = cbNeeded;
    if (!lpszOut || cbOut < cbNeeded) return -4;
    CopyMemory(lpszOut, static_cast<LPCWSTR>(section), cbNeeded);
    log.Print(L"language 0x%04X: section [%s]\n", wLangId, static_cast<LPCWSTR>(section));
    return section.GetLength();
}

int GetLanguageSection(LPWSTR lpszOut, DWORD cbOut, LPCWSTR lpszProfile, DWORD* pcbNeeded) {
    return GetLanguageSectionFor(GetUserDefaultLangID(), lpszOut, cbOut, lpszProfile, pcbNeeded);
}

int GetLangProfileString(LPCWSTR lpszKey, LPWSTR lpszOut, DWORD cbOut, LPCWSTR lpszProfile) {
    if (!lpszOut || cbOut < sizeof(WCHAR)) return -1;
    lpszOut[0] = L'\0';
    WCHAR section[MAX_PATH] = {};
    // A length of 0 is a success for GetLanguageSection, but leaves no section to read from, so it
    // fails here too.
    if (GetLanguageSection(section, sizeof section, lpszProfile) <= 0) return -1;
    CWStr value = ReadIniValue(lpszProfile, section, lpszKey, cbOut / sizeof(WCHAR) - 1);
    if (value.IsEmpty()) return -1;
    return CopyToBuffer(lpszOut, cbOut / sizeof(WCHAR), value) ? 0 : -1;
}

int GetResDllName(LPWSTR lpszOut, DWORD cbOut, LPCWSTR lpszProfile) {
    return GetLangProfileString(L"ResDll", lpszOut, cbOut, lpszProfile);
}
