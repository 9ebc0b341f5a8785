// cmdrecord.exe OUTFILE [...]: writes its whole command line (UTF-16, no mark) into OUTFILE,
// so tests can see how a program was started. The file appears complete or not at all.
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    std::wstring target = argv[1];
    std::wstring partial = target + L".part";
    LPCWSTR lpszCommandLine = GetCommandLineW();
    HANDLE h = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 1;
    DWORD cb = static_cast<DWORD>(lstrlenW(lpszCommandLine) * sizeof(wchar_t)), written = 0;
    BOOL ok = WriteFile(h, lpszCommandLine, cb, &written, nullptr) && written == cb;
    CloseHandle(h);
    return ok && MoveFileExW(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
