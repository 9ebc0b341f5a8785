// Which generation (1 to 4) of the bidirectional library a printer's driver uses: the driver
// definition TQAPI_VERSION, else the generation named in its TQAPI32 file name. Also whether
// the maker's status agent lets this system watch the printer, and whether the library's
// request router is shared (CCheckBidAgent.cpp).
#pragma once
#include <windows.h>

#include "CWStr.h"

class CCheckBid {
public:
    CCheckBid(LPCWSTR lpszDriverName, LPCWSTR lpszPrinterName);
    virtual ~CCheckBid() = default;
    CCheckBid(const CCheckBid&) = delete;
    CCheckBid& operator=(const CCheckBid&) = delete;

    int GetGeneration() const { return m_nGeneration; }

    // A value "TQP" + two digits of the request router's key holds "SHARE" (any case).
    static BOOL IsRequestRouterShared();
    // The status agent allows monitoring, by generation: 4 the agent's answer
    // (IsWardel4Monitoring), 3 never, 2 the Wardel2 key's AllowMonitoring, 1 the Wardel key.
    BOOL IsMonitoringAllowed() const;
    // The agent-control library's CheckWardel (state 1 or 2) when the driver names one, else
    // the Wardel4 key's AllowMonitoring.
    BOOL IsWardel4Monitoring() const;

private:
    void JudgementBiDirectionalModule();

    CWStr m_strDriverName;
    CWStr m_strPrinterName;
    int m_nGeneration = 1;
};
