// The driver's ink-ordering settings: below HKEY_LOCAL_MACHINE the key
// "Software\Zorva\<driver> IO_URL", made by the driver's installation and only read here. It
// is opened natively for reading, else through the driver's registry library while the
// local-machine redirection is on.
#pragma once
#include <windows.h>

#include <array>
#include <memory>

#include "CWStr.h"

// The value of an address that sends a host to the web-link library for the address.
inline constexpr WCHAR kWebLinkMarker[] = L"GOZORVA";

// Reminder borders in percent of remaining ink, descending; their positions name the modes
// AUTO20, AUTO10, AUTO05 and AUTO00.
using BorderLines = std::array<int, 4>;
inline constexpr BorderLines kDefaultBorderLines = {20, 10, 5, 0};

// The value size limit of the addresses, BorderLine and the cartridge-name values: longer
// values read as absent.
inline constexpr DWORD kIoUrlValueBytes = 260;

class CIoUrlKey {
public:
    explicit CIoUrlKey(LPCWSTR lpszDriver);
    ~CIoUrlKey();
    CIoUrlKey(const CIoUrlKey&) = delete;
    CIoUrlKey& operator=(const CIoUrlKey&) = delete;

    // "Software\Zorva\<driver> IO_URL"; empty when it would not fit 260 characters.
    static CWStr PathFor(LPCWSTR lpszDriver);

    BOOL IsOpen() const;
    // A text value of at most kIoUrlValueBytes bytes; empty when absent or longer.
    CWStr ReadLimited(LPCWSTR lpszValueName) const;
    // A text value of any length.
    CWStr ReadWhole(LPCWSTR lpszValueName) const;
    // A DWORD value; the default when it cannot be read.
    DWORD ReadDWORD(LPCWSTR lpszValueName, DWORD dwDefault) const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

// A decimal number in [begin, end): leading blanks, a sign and the digits up to the first
// other character; no digits give 0.
int ParseDecimal(const wchar_t* begin, const wchar_t* end);
// Overwrites the borders from a BorderLine text: up to four decimal numbers separated by
// commas, fewer items repeating the last, later items ignored. An empty text changes nothing.
void ParseBorderLine(LPCWSTR lpszText, BorderLines& borders);
// The driver's BorderLine into the borders; unchanged when absent or the key does not open.
void ReadBorderLine(LPCWSTR lpszDriver, BorderLines& borders);
