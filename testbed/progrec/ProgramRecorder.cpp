// klvrecord.exe: records how it was started, for tests of the programs the library starts.
//
// With KLV_RECORD_DIR set it writes, per start, "<exe name>.<pid>.file" (the raw bytes of the
// command file named after /FU, when there is one) and then "<exe name>.<pid>.line" (its
// command line, UTF-16 without mark); a record is complete once its .line file exists. It
// deletes the command file, as the real programs do. A command file named without a folder is
// looked for in the temporary-files folder, as the tray program finds it.
// KLV_RECORD_MUTEX names a mutex it creates before recording and holds until the named event
// KLV_RECORD_RELEASE is set (at most a minute), as the real programs hold theirs while their
// window is open.
//
// A command line with "/Ret=WM:<window>;<message>" (both hexadecimal), as the agent set-up
// program "tqapiset.exe" is started, is answered once the record is written: the message is
// posted to the window, unless KLV_RECORD_NO_ANSWER is set.
//
// klvrecord.exe --call-export LIBRARY DRIVER MODEL MODE calls PrQuorSameDrvs of the library
// from this program and records nothing itself: the export starts this program again.
// As the driver's ink-order and ink-monitor programs do, it also calls the dialog exports:
//   --quoril-popup LIBRARY PRINTER DRIVER PORT MODEL MODE INKLEFT NOTIFY [INKCODES]
//   --package-popup LIBRARY PRINTER DRIVER PORT MODEL INKNUMBER STATUS
// Each exits with 0 when the export returned 1, and marks its end for the test that waits for it
// (tests/common/EndMark.h).
#include <windows.h>

#include <string>
#include <vector>

#include "CModuleOwner.h"
#include "EndMark.h"
#include "Owners.h"
#include "ProgramRecordWriter.h"

namespace {

using klvrecord::Env;
using klvrecord::WriteWhole;

std::vector<char> ReadWhole(const std::wstring& path) {
    std::vector<char> data;
    const CScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
    if (!file.IsValid()) return data;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file.Get(), &size) && size.QuadPart < (1 << 20)) {
        data.resize(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        if (!data.empty() &&
            (!ReadFile(file.Get(), data.data(), static_cast<DWORD>(data.size()), &got, nullptr) || got != data.size()))
            data.clear();
    }
    return data;
}

// The quoted value after " /FU " in the command line; empty when there is none.
std::wstring CommandFilePath(const std::wstring& commandLine) {
    size_t at = commandLine.find(L" /FU \"");
    if (at == std::wstring::npos) return {};
    size_t start = at + 6;
    size_t end = commandLine.find(L'"', start);
    if (end == std::wstring::npos) return {};
    std::wstring file = commandLine.substr(start, end - start);
    if (file.find(L'\\') == std::wstring::npos) {
        wchar_t temp[MAX_PATH] = {};
        DWORD n = GetTempPathW(MAX_PATH, temp);
        if (n > 0 && n < MAX_PATH) file = temp + file;
    }
    return file;
}

// Posts the message that "/Ret=WM:<window>;<message>" names, when the command line has one.
void PostAnswer(const std::wstring& commandLine) {
    const size_t at = commandLine.find(L"/Ret=WM:");
    if (at == std::wstring::npos) return;
    wchar_t* end = nullptr;
    const ULONG_PTR window = wcstoull(commandLine.c_str() + at + 8, &end, 16);
    if (!end || *end != L';') return;
    const UINT message = static_cast<UINT>(wcstoul(end + 1, nullptr, 16));
    if (window && message) PostMessageW(reinterpret_cast<HWND>(window), message, 0, 0);
}

// Loads the library, calls the export through the caller's call and frees it: 0 when the
// export returned 1.
template <class Fn, class Call>
int CallExport(const wchar_t* lpszLibrary, const char* lpszName, Call call) {
    const CModuleOwner library(lpszLibrary);
    if (!library.IsLoaded()) return 3;
    auto fn = library.Proc<Fn>(lpszName);
    int result = fn ? call(fn) : 4;
    return result == 1 ? 0 : 5;
}

int CallSameDrivers(int argc, wchar_t** argv) {
    if (argc < 6) return 2;
    using Fn = int(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR);
    return CallExport<Fn>(argv[2], "PrQuorSameDrvs", [&](Fn fn) { return fn(argv[3], argv[4], argv[5]); });
}

// The request record of PrQuorilPopUp: mode, ink left, colour notify code, ink codes.
struct InkOrderRequest {
    LPCWSTR texts[4];
};

int CallQuorilPopUp(int argc, wchar_t** argv) {
    if (argc < 10) return 2;
    InkOrderRequest request{{argv[7], argv[8], argv[9], argc > 10 ? argv[10] : nullptr}};
    using Fn = int(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, const InkOrderRequest*);
    return CallExport<Fn>(argv[2], "PrQuorilPopUp",
                          [&](Fn fn) { return fn(argv[3], argv[4], argv[5], argv[6], &request); });
}

int CallPackagePopUp(int argc, wchar_t** argv) {
    if (argc < 9) return 2;
    using Fn = int(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR);
    return CallExport<Fn>(argv[2], "PrPackagePopUp",
                          [&](Fn fn) { return fn(argv[3], argv[4], argv[5], argv[6], argv[7], argv[8]); });
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 2 && std::wstring(argv[1]) == L"--call-export") return klvtest::MarkTheEnd(CallSameDrivers(argc, argv));
    if (argc >= 2 && std::wstring(argv[1]) == L"--quoril-popup")
        return klvtest::MarkTheEnd(CallQuorilPopUp(argc, argv));
    if (argc >= 2 && std::wstring(argv[1]) == L"--package-popup")
        return klvtest::MarkTheEnd(CallPackagePopUp(argc, argv));
    std::wstring dir = Env(L"KLV_RECORD_DIR");
    if (dir.empty()) return 0;
    CScopedHandle mutex;
    std::wstring mutexName = Env(L"KLV_RECORD_MUTEX");
    if (!mutexName.empty()) mutex.Reset(CreateMutexW(nullptr, FALSE, mutexName.c_str()));

    std::wstring commandLine = GetCommandLineW();
    std::wstring stem = klvrecord::RecordStem();
    std::wstring file = CommandFilePath(commandLine);
    bool ok = true;
    if (!file.empty()) {
        std::vector<char> bytes = ReadWhole(file);
        DeleteFileW(file.c_str());
        ok = WriteWhole(stem + L".file", bytes.data(), static_cast<DWORD>(bytes.size()));
    }
    ok = klvrecord::WriteCommandLine(stem) && ok;
    if (Env(L"KLV_RECORD_NO_ANSWER").empty()) PostAnswer(commandLine);

    if (mutex.IsValid()) {
        std::wstring release = Env(L"KLV_RECORD_RELEASE");
        const CScopedHandle event(release.empty() ? nullptr : CreateEventW(nullptr, TRUE, FALSE, release.c_str()));
        if (event.IsValid()) WaitForSingleObject(event.Get(), 60000);
    }
    return ok ? 0 : 1;
}
