// Which generation (1 to 4) of the bidirectional library a printer's driver uses: the driver
// definition TQAPI_VERSION, else the generation named in its TQAPI32 file name.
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

private:
    void JudgementBiDirectionalModule();

    CWStr m_strDriverName;
    CWStr m_strPrinterName;
    int m_nGeneration = 1;
};
