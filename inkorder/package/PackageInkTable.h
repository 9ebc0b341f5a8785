// The cartridge colours of the package popups: the colour names of the ink records, the ink
// codes of version 2 and the bitmaps of version 1, and the version-2 ink table (RT_RCDATA 31190:
// rows of three 16-bit values {ink code, bitmap id, string id}, ended by a row whose ink code
// is 0xFFFF).
#pragma once
#include <windows.h>

#include <optional>

struct PackageColor {
    int iInkCode;    // version 2
    WORD wBitmapId;  // version 1
};

// The row of a colour name (exact comparison); an unknown name gives black's row and FALSE.
BOOL LookUpPackageColor(LPCWSTR lpszColor, PackageColor& out);

struct PackageInkRow {
    WORD wInkNo;
    WORD wBmpId;
    WORD wStrId;
};

// The first row of the ink code before the end row, else row 0 (even when row 0 is the end
// row); none when the resource is shorter than one row. Rows never reach beyond cbTable bytes.
std::optional<PackageInkRow> FindPackageInkRow(const void* pTable, DWORD cbTable, int iInkCode);
