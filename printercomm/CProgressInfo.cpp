/*
 * Keeps a copy of the last progress record and hands it out while its dwParam is non-zero, else a
 * cleared one.
 */
#include "CProgressInfo.h"

void CProgressInfo::SetProgressData(const ProgressData& data)
{
    m_data = data;
    m_bValid = TRUE;
}

int CProgressInfo::GetProgressData(ProgressData* pData) const
{
    if (!pData)
        return 0;
    if (m_bValid && m_data.dwParam) {
        *pData = m_data;
        return 1;
    }
    *pData = ProgressData{};
    return 0;
}
