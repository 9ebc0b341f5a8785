/*
 * Maps a colour name to an ink code and a bitmap id, and an ink code to a row of the resource's
 * table. Both lookups fall back on their first entry, so an unknown colour or code still gives
 * something to show.
 */
#include "PackageInkTable.h"
#include "OrdinalText.h"

#include <cstring>

namespace {

struct ColorRow {
    LPCWSTR lpszName;
    PackageColor color;
};

// BK must stay first, because LookUpPackageColor falls back on entry 0. BL and OR share one code
// and bitmap.
constexpr ColorRow kColors[] = {
    {L"BK", {0, 31200}},   {L"C", {1, 31201}},   {L"M", {2, 31202}},   {L"Y", {3, 31203}},
    {L"LC", {4, 31204}},   {L"LM", {5, 31205}},  {L"DY", {6, 31206}},  {L"GR", {7, 31207}},
    {L"PH", {8, 31208}},   {L"MB", {9, 31209}},  {L"RD", {10, 31210}}, {L"BL", {11, 31221}},
    {L"CLR", {12, 31222}}, {L"CL", {99, 31199}}, {L"OR", {11, 31221}}, {L"LGY", {13, 31223}},
};

constexpr WORD kEndOfTable = 0xFFFF;

}  // namespace

BOOL LookUpPackageColor(LPCWSTR lpszColor, PackageColor& out) {
    for (const ColorRow& row : kColors) {
        if (lpszColor && IsSameText(lpszColor, row.lpszName)) {
            out = row.color;
            return TRUE;
        }
    }
    out = kColors[0].color;
    return FALSE;
}

std::optional<PackageInkRow> FindPackageInkRow(const void* pTable, DWORD cbTable, int iInkCode) {
    // The division drops an incomplete last row: 20 bytes give 3 rows of 6 bytes, and the last 2
    // are ignored.
    const DWORD cRows = pTable ? cbTable / sizeof(PackageInkRow) : 0;
    if (cRows == 0) return std::nullopt;
    // Copies the row out, so the table needs no alignment and the result does not point into the
    // resource.
    auto rowAt = [pTable](DWORD i) {
        PackageInkRow row;
        std::memcpy(&row, static_cast<const BYTE*>(pTable) + i * sizeof row, sizeof row);
        return row;
    };
    for (DWORD i = 0; i < cRows; ++i) {
        const PackageInkRow row = rowAt(i);
        if (row.wInkNo == kEndOfTable) break;
        if (row.wInkNo == iInkCode) return row;
    }
    // Row 0 also when it is the end row.
    return rowAt(0);
}
