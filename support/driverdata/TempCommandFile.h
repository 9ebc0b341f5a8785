// Command files handed between the system's processes live in the temporary-files
// folder under names beginning with "Z_K". Only such files may be deleted on the word
// of a command line, a command file or a logon entry.
#pragma once
#include <windows.h>

#include <string>

class CTempFile;

// The temporary-files folder with its trailing backslash, or ".\" when the system gives none.
std::wstring GetTempFolderPath();

// TRUE when the path names (whether it exists or not) a file directly in the
// temporary-files folder whose name begins with "Z_K" (letter case ignored).
BOOL IsTempCommandFileName(LPCWSTR lpszPath);

// TRUE when the path names an existing file (not a folder) directly in the
// temporary-files folder whose name begins with "Z_K" (letter case ignored).
BOOL IsTempCommandFile(LPCWSTR lpszPath);

// Deletes the file only when IsTempCommandFile holds; the result of DeleteFileW, else FALSE.
BOOL DeleteTempCommandFile(LPCWSTR lpszPath);

// One switch with its value in the counted form: /<name><length> "<value>", so that the value
// may hold quotes, slashes and line ends without ending early or adding a switch.
std::wstring CountedSwitch(LPCWSTR lpszName, const std::wstring& value);

// Writes the text with its NUL (UTF-16, no byte-order mark) into a new "Z_K" file of the
// temporary-files folder; FALSE when it cannot (nothing is left behind).
BOOL WriteCommandText(CTempFile& file, const std::wstring& text);
