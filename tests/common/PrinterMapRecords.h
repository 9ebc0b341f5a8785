// A printer's record in a shared printer map, read (or written) as another process sees it.
// Header only: for suites that link the printer information library.
#pragma once
#include <windows.h>

#include <optional>

#include "Owners.h"
#include "SharedPrinterMap.h"

namespace klvtest {

// The printer's record in a view of a map's records, or null.
template <class Record>
Record* PrinterMapRecordIn(Record* records, LPCWSTR lpszPrinter) {
    for (DWORD i = 0; i < kPrinterMapRecords && records[i].szName[0] != kPrinterMapEndMark; ++i) {
        if (records[i].szName[0] && lstrcmpiW(records[i].szName, lpszPrinter) == 0) return &records[i];
    }
    return nullptr;
}

// A copy of the printer's record in the named map; none when the map or the record is missing.
inline std::optional<PrinterMapRecord> FindPrinterMapRecord(LPCWSTR lpszMapName, LPCWSTR lpszPrinter) {
    const CScopedHandle map(OpenFileMappingW(FILE_MAP_READ, FALSE, lpszMapName));
    const CMapView view(map.Get(), FILE_MAP_READ, kPrinterMapBytes);
    if (!view) return std::nullopt;
    const PrinterMapRecord* record = PrinterMapRecordIn(view.As<const PrinterMapRecord>(), lpszPrinter);
    if (!record) return std::nullopt;
    return *record;
}

// The status window slot of the printer's record in its shared map; 0 when it has none.
inline uint64_t StatusWindowSlot(LPCWSTR lpszPrinter) {
    WCHAR szMap[MAX_PATH] = {};
    if (!GetMapFileName(lpszPrinter, szMap)) return 0;
    const auto record = FindPrinterMapRecord(szMap, lpszPrinter);
    return record ? record->hStatusWindow : 0;
}

// Writes the status window slot of the printer's record in its shared map, as any process of
// the logon can; false when the map or the record is missing.
inline bool WriteStatusWindowSlot(LPCWSTR lpszPrinter, uint64_t value) {
    WCHAR szMap[MAX_PATH] = {};
    if (!GetMapFileName(lpszPrinter, szMap)) return false;
    const CScopedHandle map(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, szMap));
    const CMapView view(map.Get(), FILE_MAP_ALL_ACCESS, kPrinterMapBytes);
    PrinterMapRecord* record = view ? PrinterMapRecordIn(view.As<PrinterMapRecord>(), lpszPrinter) : nullptr;
    if (!record) return false;
    record->hStatusWindow = value;
    return true;
}

}  // namespace klvtest
