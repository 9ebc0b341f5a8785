// The genuine-cartridge check of one printer: which of its six cartridges carry the maker's
// logo on their chips, and, when the caller allows it, the warning about the others. Answers
// in the caller's GenuineCheckResult buffer (at least 60 bytes) and a 64-bit code.
#pragma once
#include <windows.h>

// Bytes of the answer buffer: entry count, address of the first entry, six entries of 8 bytes.
constexpr DWORD kGenuineCheckResultSize = 60;

// Results besides 0 (and CheckModelID's negative codes).
constexpr int GENUINE_ERR_NO_ANSWER = -1;  // a quit for the host's loop closed the warning
constexpr int GENUINE_ERR_NO_PRINTER = -50;
constexpr int GENUINE_ERR_NO_SIZE = -51;
constexpr int GENUINE_ERR_NO_DRIVER = -52;
constexpr int GENUINE_ERR_PRINTER_INFO = -53;
constexpr int GENUINE_ERR_NO_MODEL = -54;
constexpr int GENUINE_ERR_RESOURCES = -55;
constexpr int GENUINE_ERR_BUFFER_SIZE = -62;
constexpr int GENUINE_ERR_STATUS = -63;
constexpr int GENUINE_ERR_NO_SLOT = -64;
constexpr int GENUINE_ERR_CHIPS = -65;

class CCheckGenuineCartridge {
public:
    // 0 with *pCode (low 32 bits: any cartridge not the maker's; high 32 bits: 2 when the
    // warning was refused, else 1) and the buffer written; else a negative code with the
    // outputs untouched, except the size on -62 (set to 60). bShow allows the warning dialog;
    // a warning that a quit for the host's loop closed is no answer: GENUINE_ERR_NO_ANSWER.
    static int ProcMain(LPCWSTR lpszPrinter, ULONGLONG* pCode, BYTE* pBuffer, DWORD* pdwSize, BOOL bShow);
};
