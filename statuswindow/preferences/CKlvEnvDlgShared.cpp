// Item 208 of the preferences: shared-printer monitoring through CSharedPrinterMonitoring.
#include "CKlvEnvDlg.h"
#include "CTraceLog.h"

void CKlvEnvDlg::ReadAgentState() {
    const BOOL bAllowed = m_pShared->IsMonitoringAllowed();
    // Both fields start from one answer, so a later difference between them shows that the box was
    // changed.
    m_box.bSharedMonitoring = bAllowed;
    m_box.bAllowedAtOpen = bAllowed;
}

void CKlvEnvDlg::InitSharedCheck() { m_pShared->InitSharedCheck(m_hWnd, m_resource.Get(), m_bSmart, m_box); }

void CKlvEnvDlg::OnSharedCheck() {
    // The second exchange rewrites the other boxes too, so their current ticks must be read first.
    // It also shows the value OnSharedCheck returned, which may differ from the click.
    ExchangeControls(1);
    m_box.bSharedMonitoring = m_pShared->OnSharedCheck(m_hWnd, m_resource.Get(), m_box.bSharedMonitoring);
    ExchangeControls(0);
}

void CKlvEnvDlg::ApplySharedChange() {
    CTraceLog log(L"CKlvEnvDlg::ApplySharedChange");
    m_pShared->ApplyOnOK(m_hWnd, m_strResource, m_box);
}
