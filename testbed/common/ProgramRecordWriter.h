// How the program stand-ins record their starts for tests (tests/common/ProgramRecords.h reads
// them): with KLV_RECORD_DIR set, a start writes "<exe name>.<pid>.file" (the raw bytes of a
// command file, when there is one) and then "<exe name>.<pid>.line" (the command line, UTF-16
// without mark); a record is complete once its .line file exists.
#pragma once
#include <windows.h>

#include <string>

namespace klvrecord {

// An environment variable of this process; empty when unset or longer than 1023 characters.
std::wstring Env(const wchar_t* name);
// The file name of this program.
std::wstring ExeName();
// "<KLV_RECORD_DIR>\<exe name>.<pid>"; empty when KLV_RECORD_DIR is not set.
std::wstring RecordStem();
// Writes the bytes to a temporary file and then moves it into place, so that a reader never
// sees a part of it.
bool WriteWhole(const std::wstring& path, const void* data, DWORD size);
// Writes the record's .line file: this program's command line.
bool WriteCommandLine(const std::wstring& stem);

}  // namespace klvrecord
