// The logon entry of a printer's tray program: a text value named after the printer (the port
// when the printer has no name) in the current user's Run key, whose data starts the tray
// program with a kept command file:  "<program>" /FU "<temp folder>\Z_K....tmp" /EF "HKCU".
// Only a value of exactly that form is ever deleted, and only its file is removed.
#pragma once
#include <windows.h>

#include <string>

inline constexpr WCHAR kRunKeyPath[] = L"software\\Microsoft\\Windows\\CurrentVersion\\Run";
// Characters of the data with its NUL.
inline constexpr size_t kRunValueChars = 520;

struct StartupRunValue {
    std::wstring program;      // the tray program's path
    std::wstring commandFile;  // the kept command file (full path)

    // The data; empty when it does not fit kRunValueChars.
    std::wstring Format() const;
    // TRUE when the data has the system's own form with a command file of the system
    // (a "Z_K" file directly in the temporary-files folder); the parts are filled then.
    BOOL Parse(LPCWSTR lpszData);
};

// The data of the value (empty when it is missing, not text or unreadable).
std::wstring ReadStartupRunValue(LPCWSTR lpszValueName);
// Writes the value (the Run key is opened, not created; extra access such as KEY_WOW64_64KEY
// may be given). FALSE when the key does not open or the write fails.
BOOL WriteStartupRunValue(LPCWSTR lpszValueName, const std::wstring& data, REGSAM samExtra = 0,
                          BOOL bCreateKey = FALSE);
// Deletes the value and its command file when the value has the system's form; other values
// are left alone. TRUE when a value was deleted.
BOOL DeleteStartupRunValue(LPCWSTR lpszValueName);
