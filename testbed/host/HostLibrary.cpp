/*
 * Resolves the library's exports into typed function pointers at construction and reports no
 * failure there, so a host has to ask Ok() before it calls through one.
 */
#include "HostLibrary.h"

HostLibrary::HostLibrary(const std::wstring& path) : m_module(path.c_str()) {
    // decltype takes each signature from the member, so a signature changes in the header alone.
    PrMonitoringStart = m_module.Proc<decltype(PrMonitoringStart)>("PrMonitoringStart");
    PrGetChannel = m_module.Proc<decltype(PrGetChannel)>("PrGetChannel");
    PrGetTimerValue = m_module.Proc<decltype(PrGetTimerValue)>("PrGetTimerValue");
    PrGetStatus = m_module.Proc<decltype(PrGetStatus)>("PrGetStatus");
    PrCheckModelID = m_module.Proc<decltype(PrCheckModelID)>("PrCheckModelID");
    PrMonitoringEnd = m_module.Proc<decltype(PrMonitoringEnd)>("PrMonitoringEnd");
    PrStartView = m_module.Proc<decltype(PrStartView)>("PrStartView");
}

bool HostLibrary::Ok() const {
    return m_module.IsLoaded() && PrMonitoringStart && PrGetChannel && PrGetTimerValue && PrGetStatus &&
           PrCheckModelID && PrMonitoringEnd && PrStartView;
}
