// Shared-printer monitoring of the preferences: when item 208 is offered, and how the status
// agent follows it.
#include "CKlvEnvDlg.h"

#include "CCheckBid.h"
#include "CTraceLog.h"

void CKlvEnvDlg::ReadAgentState() {
    CCheckBid bid(m_strDriver, m_strPrinter);
    m_iGeneration = bid.GetGeneration();
}

void CKlvEnvDlg::InitSharedCheck() {
    if (!m_bSharedShown) return;
}

void CKlvEnvDlg::OnSharedCheck() {
    ExchangeControls(1);
    ExchangeControls(0);
}

void CKlvEnvDlg::ApplySharedChange() {}
