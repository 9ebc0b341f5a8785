/*
 * Keeps one record with a valid flag; a reader gets it only when the flag is set and dwParam is
 * not 0.
 */
#include "CProgressInfo.h"

void CProgressInfo::SetProgressData(const ProgressData& data) {
    m_data = data;
    m_bValid = TRUE;
}

int CProgressInfo::GetProgressData(ProgressData* pData) const {
    if (!pData) return 0;
    if (m_bValid && m_data.dwParam) {
        *pData = m_data;
        return 1;
    }
    *pData = ProgressData{};
    return 0;
}

void CProgressInfo::Clear() {
    m_data = ProgressData{};
    m_bValid = FALSE;
}

// Leaves m_bValid alone, so a cleared copy still reads as zeros.
void CProgressInfo::MarkComplete() {
    m_data.dwProgress[0] = 100;
    m_data.dwProgress[1] = 100;
    m_data.bTimeValid = TRUE;
    m_data.dwTime = 0;
}
