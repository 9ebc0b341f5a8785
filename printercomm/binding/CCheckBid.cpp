/*
 * Settles a printer's library generation once, during construction. A non-zero version number
 * decides alone; otherwise the library file name stored for the printer is searched for a
 * generation name. When neither source decides, the result is 1.
 */
#include "CCheckBid.h"

#include <algorithm>
#include <cwchar>

#include "CDatReader.h"
#include "CTraceLog.h"
#include "DebugLog.h"
#include "DriverPaths.h"

CCheckBid::CCheckBid(LPCWSTR lpszDriverName, LPCWSTR lpszPrinterName)
    : m_strDriverName(lpszDriverName), m_strPrinterName(lpszPrinterName) {
    JudgementBiDirectionalModule();
}

void CCheckBid::JudgementBiDirectionalModule() {
    CTraceLog log(L"CCheckBid::JudgementBiDirectionalModule");
    m_nGeneration = 1;
    if (m_strDriverName.IsEmpty() || m_strPrinterName.IsEmpty()) return;
    LONG nVersion = static_cast<LONG>(GetTqApiVersion(m_strDriverName, m_strPrinterName));
    WriteDebugLogNumber(L"CCheckBid::JudgementBiDirectionalModule : TQAPI Version", nVersion);
    if (nVersion != 0) {
        // Versions outside the range move to its nearer end: 7 gives 4 and -2 gives 1.
        m_nGeneration = std::clamp<LONG>(nVersion, 1, 4);
        return;
    }
    CWStr strKey = GetDriverDefinitionKey(m_strDriverName);
    // Without the key there is no file name to look up, so the generation stays at the 1 set
    // above.
    if (strKey.IsEmpty()) return;
    CWStr strFile = CDatReader().GetPrivateRegString(m_strPrinterName, strKey, L"TQAPI32");
    // The generation's name, with case, as the driver writes it.
    if (wcsstr(strFile, L"TQAPI4"))
        m_nGeneration = 4;
    else if (wcsstr(strFile, L"TQAPI3"))
        m_nGeneration = 3;
    else if (wcsstr(strFile, L"TQAPI2"))
        m_nGeneration = 2;
    log.Print(L"generation : %d\n", m_nGeneration);
}
