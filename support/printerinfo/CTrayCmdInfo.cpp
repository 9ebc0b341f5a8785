/*
 * Turns the option record into a command file, and a command line or command file back into the
 * record. The kSwitches table drives both directions, tying a switch to the member behind it. For
 * writing, Build reserves a temporary name and WriteFile emits a line for each option that is set.
 * For reading, SetText must come before Parse, which takes switches from m_szText through
 * NextToken, stores them with ParseSwitch and follows /FU by swapping m_szText for the file's
 * contents and parsing again.
 */
#include "CTrayCmdInfo.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <string_view>

#include "CTraceLog.h"
#include "MonitorTargetKey.h"
#include "OrdinalText.h"
#include "Owners.h"
#include "ProgramStart.h"
#include "SupportHost.h"
#include "TempCommandFile.h"

namespace {

enum class SwitchKind {
    Text,      // quoted value; written when not empty
    Flag,      // written when non-zero
    FlagOne,   // written when equal to 1
    Hwnd,      // window handle: text when written, number when read
    FileName,  // /FU: command line only
    IconFrom,  // /EF: command line only
};

// Flags leave pText null and texts leave pFlag null; HWND uses both, as it is written from
// m_szHwnd but read into m_nHwnd. FU and EF have neither, so check a pointer or the kind before
// use.
struct SwitchDef {
    LPCWSTR pszName;
    SwitchKind kind;
    CWStr CTrayCmdInfo::*pText;
    int CTrayCmdInfo::*pFlag;
    // True for CN, ASMRT and TC, which WriteFile writes but ParseSwitch drops.
    bool fReaderIgnores;
};

// Writer order.
const SwitchDef kSwitches[] = {
    {L"P", SwitchKind::Text, &CTrayCmdInfo::m_szPrinterName, nullptr, false},
    {L"D", SwitchKind::Text, &CTrayCmdInfo::m_szDriverName, nullptr, false},
    {L"O", SwitchKind::Text, &CTrayCmdInfo::m_szPortName, nullptr, false},
    {L"M", SwitchKind::Text, &CTrayCmdInfo::m_szModelID, nullptr, false},
    {L"J", SwitchKind::Text, &CTrayCmdInfo::m_szJob, nullptr, false},
    {L"S", SwitchKind::Flag, nullptr, &CTrayCmdInfo::m_fS, false},
    {L"R", SwitchKind::Flag, nullptr, &CTrayCmdInfo::m_fRemove, false},
    {L"E", SwitchKind::Flag, nullptr, &CTrayCmdInfo::m_fE, false},
    {L"U", SwitchKind::Flag, nullptr, &CTrayCmdInfo::m_fU, false},
    {L"C", SwitchKind::Flag, nullptr, &CTrayCmdInfo::m_fC, false},
    {L"ZVM", SwitchKind::Text, &CTrayCmdInfo::m_szZvm, nullptr, false},
    {L"I", SwitchKind::Flag, nullptr, &CTrayCmdInfo::m_fIconInstall, false},
    {L"HWND", SwitchKind::Hwnd, &CTrayCmdInfo::m_szHwnd, &CTrayCmdInfo::m_nHwnd, false},
    {L"SPL", SwitchKind::Flag, nullptr, &CTrayCmdInfo::m_fSpl, false},
    {L"DP", SwitchKind::FlagOne, nullptr, &CTrayCmdInfo::m_fDp, false},
    {L"A", SwitchKind::FlagOne, nullptr, &CTrayCmdInfo::m_fA, false},
    {L"T", SwitchKind::Text, &CTrayCmdInfo::m_szT, nullptr, false},
    {L"L", SwitchKind::Text, &CTrayCmdInfo::m_szL, nullptr, false},
    {L"N", SwitchKind::Text, &CTrayCmdInfo::m_szN, nullptr, false},
    {L"IC", SwitchKind::Text, &CTrayCmdInfo::m_szIC, nullptr, false},
    {L"CN", SwitchKind::Text, &CTrayCmdInfo::m_szCN, nullptr, true},
    {L"ASMRT", SwitchKind::FlagOne, nullptr, &CTrayCmdInfo::m_fAsmrt, true},
    {L"TC", SwitchKind::Text, &CTrayCmdInfo::m_szTC, nullptr, true},
    {L"PPOP", SwitchKind::FlagOne, nullptr, &CTrayCmdInfo::m_fPpop, false},
    {L"X", SwitchKind::Text, &CTrayCmdInfo::m_szX, nullptr, false},
    {L"PS", SwitchKind::Text, &CTrayCmdInfo::m_szPS, nullptr, false},
    {L"BSR", SwitchKind::FlagOne, nullptr, &CTrayCmdInfo::m_fBsr, false},
    {L"RP", SwitchKind::Text, &CTrayCmdInfo::m_szRP, nullptr, false},
    {L"TD", SwitchKind::FlagOne, nullptr, &CTrayCmdInfo::m_fTd, false},
    {L"FU", SwitchKind::FileName, nullptr, nullptr, false},
    {L"EF", SwitchKind::IconFrom, nullptr, nullptr, false},
};

constexpr int kLineChars = 276;         // one written line with its NUL
constexpr size_t kMaxValueChars = 259;  // a value or a name read back
// A command file holds at most one line of 275 characters per switch; anything much
// larger is not one, and would make the token-by-token parse slow.
constexpr DWORD kMaxFileBytes = 32 * 1024;

bool IsDigit(wchar_t ch) { return ch >= L'0' && ch <= L'9'; }

// A digit ends the name because the length prefix follows it directly: in /J5 the name is J and
// the prefix 5. No switch name may therefore contain a digit.
bool EndsName(wchar_t ch) {
    return IsDigit(ch) || ch == L'"' || ch == L'/' || ch == L' ' || ch == L'\t' || ch == L'\r' || ch == L'\n';
}

// A value that the uncounted form cannot carry travels counted.
bool NeedsCountedForm(const CWStr& value) { return !IsQuotableValue(value); }

void EmptyOutputs(LPWSTR lpszName, LPWSTR lpszValue) {
    lpszName[0] = L'\0';
    lpszValue[0] = L'\0';
}

// Copies count characters (count <= 259) and terminates.
void CopyOut(LPWSTR lpszOut, std::wstring_view text, size_t pos, size_t count) {
    // copy adds no terminator and takes fewer characters where the text ends, yet the NUL still
    // goes to index count, so callers pass a count that fits.
    text.copy(lpszOut, count, pos);
    lpszOut[count] = L'\0';
}

// Reads a whole command file as UTF-16 text (up to its first NUL); false on any failure.
bool ReadCommandFile(LPCWSTR lpszPath, std::wstring& text) {
    // Sharing for reading alone makes the open fail while WriteFile still has the file open, so a
    // half-written file is not parsed.
    CScopedHandle file(CreateFileW(lpszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_TEMPORARY, nullptr));
    if (!file.IsValid()) return false;
    HANDLE h = file.Get();
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h, &size) || size.QuadPart > kMaxFileBytes) return false;
    DWORD dwBytes = static_cast<DWORD>(size.QuadPart);
    // Two spare characters guarantee a whole NUL even for an odd size: 5 bytes give 2 + 2
    // characters, of which the data touches three.
    std::vector<wchar_t> buffer(dwBytes / sizeof(wchar_t) + 2, L'\0');
    DWORD dwRead = 0;
    if (dwBytes && (!ReadFile(h, buffer.data(), dwBytes, &dwRead, nullptr) || dwRead != dwBytes)) return false;
    text.assign(buffer.data());
    return true;
}

// Gives FollowCommandFile one spelling of a path to compare. GetFullPathNameW returns 0 on failure
// and the needed size for a small buffer; the path then stays as given.
std::wstring FullPath(LPCWSTR lpszPath) {
    WCHAR szFull[MAX_PATH];
    DWORD n = GetFullPathNameW(lpszPath, MAX_PATH, szFull, nullptr);
    return n == 0 || n >= MAX_PATH ? std::wstring(lpszPath) : std::wstring(szFull);
}

// The length prefix that may follow a switch's name (digits up to the quote, the line's end or
// the next switch), and in stretch the characters it spans. Stops past kMaxValueChars.
size_t ReadLengthPrefix(std::wstring_view text, size_t nameEnd, size_t& stretch) {
    // In /J12 " the digits build 1, then 12, and stretch becomes 3 with the space. Stopping past
    // 259 keeps the number below 2,600, so it cannot overflow.
    size_t uCounted = 0;
    stretch = 0;
    for (size_t q = nameEnd; q < text.size(); ++q, ++stretch) {
        const wchar_t c = text[q];
        if (c == L'\n' || c == L'"' || c == L'/') break;
        if (IsDigit(c)) {
            uCounted = uCounted * 10 + static_cast<size_t>(c - L'0');
            if (uCounted > kMaxValueChars) break;
        }
    }
    return uCounted;
}

// The characters of a quoted value without a length prefix, from p to the closing quote, the
// line's end or (before the opening quote) the next switch.
size_t QuotedValueLength(std::wstring_view text, size_t p) {
    // Counts without copying, so CopySwitch can refuse a long value first. /D "a/b" gives 3, as a
    // slash inside quotes is plain text; /S /R gives 0, as the slash comes before any quote.
    size_t count = 0;
    bool fOpen = false;
    for (size_t q = p; q < text.size(); ++q) {
        const wchar_t c = text[q];
        if (c == L'\n') break;
        if (c == L'"') {
            if (fOpen) break;
            fOpen = true;
            continue;
        }
        if (fOpen) {
            ++count;
        } else if (c == L'/') {
            break;
        }
    }
    return count;
}

// Copies out the switch whose name spans [nameBegin, nameEnd) and whose value starts at p
// (uCounted: its length prefix, 0 for none); the value's length, or -1 with both outputs empty.
int CopySwitch(std::wstring_view text, size_t nameBegin, size_t nameEnd, size_t p, size_t uCounted, LPWSTR lpszName,
               LPWSTR lpszValue) {
    const size_t n = text.size();
    const size_t nameLen = nameEnd - nameBegin;
    if (nameLen > kMaxValueChars) {
        EmptyOutputs(lpszName, lpszValue);
        return -1;
    }
    lpszValue[0] = L'\0';
    int iResult = 0;
    if (uCounted != 0) {
        iResult = static_cast<int>(uCounted);
        // With p just before the opening quote, p + 1 + uCounted is the value's last character,
        // which must lie inside the text.
        if (p + uCounted + 1 < n) {
            const size_t quote = text.find(L'"', p);
            if (quote == std::wstring_view::npos) {
                EmptyOutputs(lpszName, lpszValue);
                return -1;
            }
            CopyOut(lpszValue, text, quote + 1, std::min(uCounted, n - (quote + 1)));
        }
    } else {
        const size_t count = QuotedValueLength(text, p);
        if (count > kMaxValueChars) {
            EmptyOutputs(lpszName, lpszValue);
            return -1;
        }
        iResult = static_cast<int>(count);
        if (count != 0 && p + count + 1 < n) CopyOut(lpszValue, text, text.find(L'"', p) + 1, count);
    }
    // A flag ends here with an empty value and result 0, distinct from the -1 that stops the
    // callers' loops.
    CopyOut(lpszName, text, nameBegin, nameLen);
    return iResult;
}

}  // namespace

CTrayCmdInfo::CTrayCmdInfo() { Clear(); }

CTrayCmdInfo::~CTrayCmdInfo() = default;

// Walks the table so that a new row is reset too. m_IconFrom needs its own line because the EF row
// has no member pointer; m_szText is left alone.
void CTrayCmdInfo::Clear() {
    m_szTempFolder.Empty();
    m_szCmdFilePath.Empty();
    m_szFileName.Empty();
    for (const SwitchDef& def : kSwitches) {
        if (def.pText) (this->*def.pText).Empty();
        if (def.pFlag) this->*def.pFlag = 0;
    }
    m_IconFrom = 0;
}

// With 0 as its number, GetTempFileNameW creates an empty file, which reserves the name until it
// is written or deleted. Folder and name are later joined without a separator, so the folder text
// must end in a backslash.
BOOL CTrayCmdInfo::MakeTempFileName() {
    CTraceLog log(L"CTrayCmdInfo::MakeTempFileName");
    std::wstring folder = GetTempFolderPath();
    m_szTempFolder = folder.c_str();
    WCHAR szPath[MAX_PATH + 1] = {};
    if (!GetTempFileNameW(folder.c_str(), L"Z_K", 0, szPath) || !szPath[0]) {
        m_szFileName.Empty();
        return FALSE;
    }
    LPCWSTR pszName = wcsrchr(szPath, L'\\');
    m_szFileName = pszName ? pszName + 1 : szPath;
    return TRUE;
}

// Sets just the three names and does not call Clear, so other options must be set beforehand. If
// writing fails, the reserved file is deleted again.
BOOL CTrayCmdInfo::Build(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName, LPCWSTR lpszModelID) {
    CTraceLog log(L"CTrayCmdInfo::Build");
    if (!MakeTempFileName()) return FALSE;
    m_szPrinterName = lpszPrinterName;
    m_szPortName = lpszPortName;
    m_szModelID = lpszModelID;
    if (WriteFile()) return TRUE;
    CWStr file = m_szFileName;
    DeleteCmdFile(file);
    log.Print(L"write failed\n");
    return FALSE;
}

BOOL CTrayCmdInfo::WriteFile() {
    CTraceLog log(L"CTrayCmdInfo::WriteFile");
    std::wstring path = std::wstring(static_cast<LPCWSTR>(m_szTempFolder)) + static_cast<LPCWSTR>(m_szFileName);
    if (path.size() >= MAX_PATH) return FALSE;

    CScopedHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid()) return FALSE;
    HANDLE h = file.Get();

    for (const SwitchDef& def : kSwitches) {
        WCHAR szLine[kLineChars];
        int n = -1;
        switch (def.kind) {
        case SwitchKind::Text:
        case SwitchKind::Hwnd: {
            const CWStr& value = this->*def.pText;
            if (!*static_cast<LPCWSTR>(value)) continue;
            // In counted form the five characters a"b/c become /J5 "a"b/c" for switch J; NextToken
            // then skips them by length and ignores the inner quote and slash.
            if (NeedsCountedForm(value)) {
                n = _snwprintf(szLine, kLineChars, L"/%s%d \"%s\"\n", def.pszName, static_cast<int>(wcslen(value)),
                               static_cast<LPCWSTR>(value));
            } else {
                n = _snwprintf(szLine, kLineChars, L"/%s \"%s\"\n", def.pszName, static_cast<LPCWSTR>(value));
            }
            break;
        }
        case SwitchKind::Flag:
            if (this->*def.pFlag == 0) continue;
            n = _snwprintf(szLine, kLineChars, L"/%s\n", def.pszName);
            break;
        case SwitchKind::FlagOne:
            if (this->*def.pFlag != 1) continue;
            n = _snwprintf(szLine, kLineChars, L"/%s\n", def.pszName);
            break;
        case SwitchKind::FileName:
        case SwitchKind::IconFrom: continue;
        }
        // _snwprintf returns a negative number for a cut line and 276 for one that fits without
        // its NUL; both are refused.
        if (n < 0 || n >= kLineChars) return FALSE;
        DWORD dwWritten = 0;
        DWORD dwBytes = static_cast<DWORD>(n) * sizeof(WCHAR);
        if (!::WriteFile(h, szLine, dwBytes, &dwWritten, nullptr) || dwWritten != dwBytes) return FALSE;
    }
    return TRUE;
}

// Takes either a path that IsTempCommandFile accepts, deleted as it stands, or a bare name, which
// is joined to the temporary folder.
BOOL CTrayCmdInfo::DeleteCmdFile(LPCWSTR lpszFile) {
    CTraceLog log(L"CTrayCmdInfo::DeleteCmdFile");
    if (!lpszFile || !*lpszFile) return FALSE;
    if (!*static_cast<LPCWSTR>(m_szTempFolder)) m_szTempFolder = GetTempFolderPath().c_str();
    if (IsTempCommandFile(lpszFile)) return DeleteFileW(lpszFile);
    std::wstring path = std::wstring(static_cast<LPCWSTR>(m_szTempFolder)) + lpszFile;
    if (path.size() >= MAX_PATH) return FALSE;
    return DeleteTempCommandFile(path.c_str());
}

void CTrayCmdInfo::SetText(LPCWSTR lpszText) { m_szText = lpszText; }

// Rescans the held text from its start until it meets switch iIndex, counting from 0, and keeps no
// position between calls. Returns the value's length, 0 for a switch without one, or -1 at the end
// of the text or for a refused length.
int CTrayCmdInfo::NextToken(int iIndex, LPWSTR lpszName, LPWSTR lpszValue) const {
    const std::wstring_view text(static_cast<LPCWSTR>(m_szText));
    const size_t n = text.size();
    auto at = [&](size_t pos) -> wchar_t { return pos < n ? text[pos] : L'\0'; };

    bool fInQuotes = false;
    int iSwitch = 0;
    size_t uCounted = 0;  // length prefix of the last switch seen
    size_t j = 0;
    while (j < n) {
        const wchar_t ch = text[j];
        if (fInQuotes || ch != L'/') {
            // After a counted value the scan resumes on its closing quote, which must not count as
            // an opening one; uCounted is still non-zero there.
            if (uCounted == 0 && ch == L'"') fInQuotes = !fInQuotes;
            ++j;
            continue;
        }
        // A switch: its name, then an optional length prefix up to the quote.
        const size_t nameBegin = j + 1;
        size_t nameEnd = nameBegin;
        while (nameEnd < n && !EndsName(text[nameEnd])) ++nameEnd;
        size_t stretch = 0;
        uCounted = ReadLengthPrefix(text, nameEnd, stretch);
        // A length no value may have is refused before it moves the scan.
        if (uCounted > kMaxValueChars) {
            EmptyOutputs(lpszName, lpszValue);
            return -1;
        }
        // p is the character before the quote, or the one right after the name if nothing lies
        // between. In /J5 "a"b/c" the name ends at 2, stretch is 2 and p is 3, the space.
        const size_t p = stretch ? nameEnd + stretch - 1 : nameEnd;
        if (iSwitch == iIndex) return CopySwitch(text, nameBegin, nameEnd, p, uCounted, lpszName, lpszValue);

        ++iSwitch;
        if (uCounted != 0) {
            // Jumps to the closing quote: with p = 3 and 5 counted characters, j becomes 10.
            j = p + uCounted + 2;
        } else {
            // In /D"abc" p is the opening quote itself, and the scan steps past it, so the state
            // must change here.
            if (at(p) == L'"') fInQuotes = !fInQuotes;
            j = p + 1;
        }
    }
    EmptyOutputs(lpszName, lpszValue);
    return -1;
}

// Unknown names are ignored. A repeated text switch overwrites the earlier value, and a flag
// becomes 1 whatever value comes with it.
void CTrayCmdInfo::ParseSwitch(LPCWSTR lpszName, LPCWSTR lpszValue) {
    for (const SwitchDef& def : kSwitches) {
        if (!IsSameTextNoCase(def.pszName, lpszName)) continue;
        if (def.fReaderIgnores) return;
        switch (def.kind) {
        case SwitchKind::Text: this->*def.pText = lpszValue; break;
        case SwitchKind::Flag:
        case SwitchKind::FlagOne: this->*def.pFlag = 1; break;
        case SwitchKind::Hwnd: this->*def.pFlag = static_cast<int>(wcstol(lpszValue, nullptr, 10)); break;
        case SwitchKind::IconFrom:
            // Other values leave m_IconFrom unchanged. Once it is non-zero, FollowCommandFile
            // keeps the file it has read.
            if (IsSameTextNoCase(lpszValue, L"HKCU")) m_IconFrom = 1;
            if (IsSameTextNoCase(lpszValue, L"HKLM")) m_IconFrom = 2;
            break;
        case SwitchKind::FileName: break;
        }
        return;
    }
}

CWStr CTrayCmdInfo::FindSwitchValue(LPCWSTR lpszName) const {
    WCHAR szName[kTokenChars], szValue[kTokenChars];
    for (int k = 0; NextToken(k, szName, szValue) != -1; ++k) {
        if (IsSameTextNoCase(szName, lpszName)) return CWStr(szValue);
    }
    return CWStr();
}

// Does not call Clear, so options absent from the text keep their values. Completion runs even if
// a command file could not be read; the result covers the reading alone.
BOOL CTrayCmdInfo::Parse() {
    CTraceLog log(L"CTrayCmdInfo::Parse");
    std::vector<std::wstring> reading;
    const BOOL fResult = ParseText(reading);
    if (IsTrayProgramHost()) CompleteOptions();
    return fResult;
}

void CTrayCmdInfo::CompleteOptions() {
    if ((m_szDriverName.IsEmpty() || m_szPortName.IsEmpty()) && !m_szPrinterName.IsEmpty()) {
        WCHAR szDriver[MAX_PATH], szPort[MAX_PATH];
        if (GetPrinterDriverAndPort(m_szPrinterName, szDriver, szPort)) {
            m_szDriverName = szDriver;
            m_szPortName = szPort;
        }
    }
    // Comes second because it needs the driver name that the step above may have found.
    if (m_szModelID.IsEmpty() && !m_szDriverName.IsEmpty())
        GetDriverModelID(m_szPrinterName, m_szDriverName, m_szModelID);
}

// Parses the held text; a /FU in it is followed from the command line and, once more,
// from the file it names, but never into a file that is already being read.
BOOL CTrayCmdInfo::ParseText(std::vector<std::wstring>& reading) {
    WCHAR szName[kTokenChars], szValue[kTokenChars];
    CWStr file;
    bool fSawFile = false;
    for (int k = 0; NextToken(k, szName, szValue) != -1; ++k) {
        // The text's own switches are stored first, so those in the named file override them; of
        // several /FU the last is followed.
        ParseSwitch(szName, szValue);
        if (IsSameTextNoCase(szName, L"FU")) {
            file = szValue;
            fSawFile = true;
        }
    }
    // reading holds 0 files for the command line, 1 inside the file it names and 2 inside the
    // next, whose own /FU is ignored with TRUE.
    constexpr size_t kMaxFilesDeep = 2;
    if (!fSawFile || reading.size() >= kMaxFilesDeep) return TRUE;
    m_szCmdFilePath = file;
    return FollowCommandFile(file, reading);
}

BOOL CTrayCmdInfo::FollowCommandFile(const CWStr& file, std::vector<std::wstring>& reading) {
    std::wstring path(static_cast<LPCWSTR>(file));
    std::wstring text;
    if (!ReadCommandFile(path.c_str(), text)) {
        path = GetTempFolderPath() + static_cast<LPCWSTR>(file);
        if (path.size() >= MAX_PATH || !ReadCommandFile(path.c_str(), text)) {
            if (path.size() < MAX_PATH) DeleteCmdFile(path.c_str());
            return FALSE;
        }
    }
    std::wstring full = FullPath(path.c_str());
    // Comparing full paths recognises a file that names itself in another spelling; that counts as
    // success.
    for (const std::wstring& open : reading) {
        if (IsSameTextNoCase(open.c_str(), full.c_str())) return TRUE;
    }

    reading.push_back(full);
    // NextToken reads m_szText, so the file's text stands in for it during the nested parse and
    // the outer text is put back for later calls.
    CWStr outer = m_szText;
    m_szText = text.c_str();
    BOOL fResult = ParseText(reading);
    m_szText = outer;
    reading.pop_back();

    // A command file serves once, unless /EF has set m_IconFrom by now.
    if (m_IconFrom == 0) DeleteTempCommandFile(full.c_str());
    return fResult;
}
