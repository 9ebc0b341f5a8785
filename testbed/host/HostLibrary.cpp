#include "HostLibrary.h"

#include "SafeLibraryLoad.h"

HostLibrary::HostLibrary(const std::wstring& path) : m_hModule(LoadLibrarySafely(path.c_str())) {
    PrMonitoringStart = GetProcAs<decltype(PrMonitoringStart)>(m_hModule, "PrMonitoringStart");
    PrGetChannel = GetProcAs<decltype(PrGetChannel)>(m_hModule, "PrGetChannel");
    PrGetTimerValue = GetProcAs<decltype(PrGetTimerValue)>(m_hModule, "PrGetTimerValue");
    PrGetStatus = GetProcAs<decltype(PrGetStatus)>(m_hModule, "PrGetStatus");
    PrCheckModelID = GetProcAs<decltype(PrCheckModelID)>(m_hModule, "PrCheckModelID");
    PrMonitoringEnd = GetProcAs<decltype(PrMonitoringEnd)>(m_hModule, "PrMonitoringEnd");
    PrStartView = GetProcAs<decltype(PrStartView)>(m_hModule, "PrStartView");
}

HostLibrary::~HostLibrary() {
    if (m_hModule) FreeLibrary(m_hModule);
}

bool HostLibrary::Ok() const {
    return m_hModule && PrMonitoringStart && PrGetChannel && PrGetTimerValue && PrGetStatus && PrCheckModelID &&
           PrMonitoringEnd && PrStartView;
}
