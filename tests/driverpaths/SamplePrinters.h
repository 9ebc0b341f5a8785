// The sample driver and the printer these suites share, installed once per test program. Tests
// that need a driver of their own build it with klvprinters::ScopedDriverVariant from the
// sample's texts.
#pragma once
#include <string>

#include "PrinterFixture.h"

namespace samples {

// A printer of the sample driver "KLV Sample Inkjet".
inline constexpr wchar_t kPrinter[] = L"KLV Paths Sample";

// Replaces the first occurrence of a text.
std::string Replace(std::string text, const std::string& from, const std::string& to);

std::wstring DriverDir();
std::wstring InstallDir();  // with its trailing backslash

}  // namespace samples
