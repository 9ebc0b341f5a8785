/*
 * Tells whether the service is printing by opening the named mapping for reading and checking the
 * record at its start.
 */
#include "ServicePrintingMap.h"

#include <cwchar>

#include "OrdinalText.h"
#include "Owners.h"

BOOL IsServicePrinting(LPCWSTR lpszMapName) {
    if (!lpszMapName || !*lpszMapName) return FALSE;
    CScopedHandle mapping(OpenFileMappingW(FILE_MAP_READ, FALSE, lpszMapName));
    const CMapView view(mapping.Get(), FILE_MAP_READ, 0);
    if (!view || view.ReadableBytes() < sizeof(ServicePrintingRecord)) return FALSE;
    ServicePrintingRecord record;
    // The tests run on a private copy, because another process can change the shared view between
    // them.
    CopyMemory(&record, view.As<const void>(), sizeof record);
    // Without a NUL wcsnlen gives MAX_PATH, which fails the test before the text is compared.
    const size_t cchName = wcsnlen(record.szMapName, MAX_PATH);
    return record.cbSize == sizeof record && record.dwSignature == kServicePrintingSignature && cchName < MAX_PATH &&
           IsSameText(record.szMapName, lpszMapName);
}
