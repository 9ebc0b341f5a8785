// The maker's two logo texts: a cartridge chip that carries either one, exactly and in full,
// is the maker's. The printer simulator's scripts of the tests use the same constants.
#pragma once

inline constexpr char kMakerLogoShortA[] = "ZORVA";
inline constexpr char kMakerLogoLongA[] = "ZORVA-KLV3";
inline constexpr wchar_t kMakerLogoShort[] = L"ZORVA";
inline constexpr wchar_t kMakerLogoLong[] = L"ZORVA-KLV3";
static_assert(sizeof kMakerLogoShortA == 6 && sizeof kMakerLogoLongA == 11, "logo texts of 5 and 10 characters");
