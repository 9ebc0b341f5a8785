#include "CTqApiChannel.h"

#include "CTraceLog.h"

CTqApiChannel::CTqApiChannel(int nKind, LPCWSTR lpszName, DWORD dwChannelId, WORD wMode) : m_nKind(nKind) {
    CTraceLog log(L"CTqApiChannel::CTqApiChannel");
    if (!IsEnabled() || (nKind != TQ_KIND_PORT && nKind != TQ_KIND_PRINTER)) return;
    m_strName = lpszName;
    if (dwChannelId != 0) SelectChannel(dwChannelId, wMode);
}

CTqApiChannel::~CTqApiChannel() = default;

DWORD CTqApiChannel::EnumStatusChannel(int i) {
    if (i < 0 || i >= static_cast<int>(std::size(StatusChannelTable))) return 0;
    return StatusChannelTable[i].dwChannelId;
}

BOOL CTqApiChannel::TQGetAvailableChannel() {
    if (!m_pBase) return FALSE;
    m_nChannelCount = m_pBase->TQGetAvailableChannel(m_nKind, m_strName, &m_pChannelList);
    if (m_nChannelCount <= 0 || !m_pChannelList) {
        m_pChannelList = nullptr;
        m_nChannelCount = -1;
        return FALSE;
    }
    return TRUE;
}

int CTqApiChannel::SelectChannel(DWORD dwChannelId, WORD wMode) {
    CTraceLog log(L"CTqApiChannel::SelectChannel");
    if (IsChannelOpen()) return -1;
    if (m_nChannelCount <= 0 && !TQGetAvailableChannel()) {
        m_bSelected = FALSE;
        return -1;
    }
    m_SelectedEntry = FindOfferedChannel(m_pChannelList, m_nChannelCount, dwChannelId, wMode);
    m_bSelected = m_SelectedEntry.dwChannelId == dwChannelId && dwChannelId != 0;
    log.Print(L"channel 0x%08X mode 0x%04X : %d\n", dwChannelId, wMode, m_bSelected);
    return m_bSelected ? 1 : 0;
}

int CTqApiChannel::OpenChannel() {
    CTraceLog log(L"CTqApiChannel::OpenChannel");
    if (!m_bSelected) return 0;
    if (m_strName.IsEmpty() || !m_pBase) {
        m_hChannel = -1;
        return m_hChannel;
    }
    m_hChannel = m_pBase->TQOpenChannel(m_nKind, m_strName, m_SelectedEntry.dwChannelId);
    return m_hChannel;
}

void CTqApiChannel::CloseChannel() {
    if (IsChannelOpen()) TQCloseChannel(m_hChannel);
    m_hChannel = -1;
}
