// The monitor record of a polling session, kept from PrMonitoringStart to PrMonitoringEnd.
// A process has at most one session.
#pragma once
#include <windows.h>

#include "CRootObject.h"

class MonitorBuffer : public CRootObject {
public:
    DWORD dwStatusChannelNo = 0;  // chosen by PrGetChannel; 0 until then
    WORD wChannelMode = 0;        // the channel's mode bits; bit 15: network channel
    int hStatusChannel = 0;       // the open channel's handle; above 0 when open
    HWND hMonWnd = nullptr;       // the host's window; kept, not used
};

constexpr WORD kChannelModeNetwork = 0x8000;
