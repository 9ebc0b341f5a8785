// The status service's printing map as the service makes it, or as another program that made
// the name first leaves it. Header only: for suites that link the printer communication library.
#pragma once
#include <windows.h>

#include <cwchar>

#include "Owners.h"
#include "ServicePrintingMap.h"

namespace klvtest {

// The record the service writes into its mapping of the name.
inline ServicePrintingRecord ServiceRecordFor(LPCWSTR lpszMapName) {
    ServicePrintingRecord record = {};
    record.cbSize = sizeof record;
    record.dwSignature = kServicePrintingSignature;
    wcsncpy(record.szMapName, lpszMapName, MAX_PATH - 1);
    return record;
}

class ScopedServiceMap {
public:
    // The service's mapping of the name with its record.
    explicit ScopedServiceMap(LPCWSTR lpszMapName)
        : ScopedServiceMap(lpszMapName, ServiceRecordFor(lpszMapName), sizeof(ServicePrintingRecord)) {}
    // A mapping of cbMapping bytes whose start is the first cbRecord bytes of the record.
    ScopedServiceMap(LPCWSTR lpszMapName, const ServicePrintingRecord& record, DWORD cbRecord, DWORD cbMapping = 4096)
        : m_map(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, cbMapping, lpszMapName)) {
        const CMapView view(m_map.Get(), FILE_MAP_WRITE, 0);
        if (view && cbRecord <= sizeof record && cbRecord <= cbMapping) CopyMemory(view.As<void>(), &record, cbRecord);
    }
    bool Ok() const { return m_map.IsValid(); }

private:
    CScopedHandle m_map;
};

}  // namespace klvtest
