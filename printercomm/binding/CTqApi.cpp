/*
 * Connects each object to the one binding that CTqApiBase hands out. The constructor takes a
 * reference, initialises the binding if it is not yet enabled and copies its entry points. Device
 * IDs and channel lists are then asked of the shared base, while closing a channel and reading
 * status go through the object's own copy under a guard.
 */
#include "CTqApi.h"

#include "CTraceLog.h"
#include "TqApiGuard.h"

CTqApi::CTqApi() : m_pBase(CTqApiBase::GetInstance()) {
    CTraceLog log(L"CTqApi::CTqApi");
    if (!m_pBase) return;
    m_pBase->AddReference();
    // Users that find the binding enabled skip this and only copy its table.
    if (!m_pBase->IsEnabled()) m_pBase->Initialize();
    // A missing entry disables the binding for every user.
    if (m_pBase->IsEnabled()) m_pBase->SetEnabled(CopyFunctionTable());
    log.Print(L"references : %d, enabled : %d\n", m_pBase->GetReferenceCount(), m_pBase->IsEnabled());
}

CTqApi::~CTqApi() {
    if (!m_pBase) return;
    // Dropped first, so that this object no longer counts when Destroy runs.
    m_pBase->DropReference();
    m_pBase->Destroy();
}

BOOL CTqApi::CopyFunctionTable() {
    if (!m_pBase) return FALSE;
    // A copy by value: later changes to the base's table do not reach this object.
    m_Api = m_pBase->GetFunctions();
    return m_Api.IsComplete();
}

CWStr CTqApi::GetDeviceID(int nKind, LPCWSTR lpszName) {
    if (!m_pBase || !lpszName || !*lpszName) return CWStr();
    m_strDeviceID = m_pBase->TQGetDeviceID(nKind, lpszName);
    return m_strDeviceID;
}

void CTqApi::ForgetDeviceID(int nKind, LPCWSTR lpszName) {
    if (m_pBase) m_pBase->ForgetDeviceID(nKind, lpszName);
}

TqChannelEntry CTqApi::OfferedChannel(int nKind, LPCWSTR lpszName, DWORD dwChannelId, WORD wMode) {
    if (!IsEnabled()) return TqChannelEntry{};
    const TqChannelEntry* pList = nullptr;
    const int nCount = m_pBase->TQGetAvailableChannel(nKind, lpszName, &pList);
    // A null list counts as nothing offered, whatever count came with it.
    return pList != nullptr ? FindOfferedChannel(pList, nCount, dwChannelId, wMode) : TqChannelEntry{};
}

int CTqApi::TQCloseChannel(int hChannel) {
    CTraceLog log(L"CTqApi::TQCloseChannel");
    if (!m_pBase) return TQ_ERR_NO_BINDING;
    // Tested before the guarded call, so a null entry point is never called.
    if (!m_Api.TQCloseChannel) return TQ_ERR_GENERAL;
    return TqGuardedCall(log, L"TQCloseChannel", [&] { return m_Api.TQCloseChannel(hChannel); });
}

int CTqApi::TQGetStatus(int hChannel, LPBYTE lpBuffer, int* pnSize) {
    CTraceLog log(L"CTqApi::TQGetStatus");
    if (!m_pBase) return TQ_ERR_NO_BINDING;
    if (!m_Api.TQGetStatus) return TQ_ERR_GENERAL;
    return TqGuardedCall(log, L"TQGetStatus", [&] { return m_Api.TQGetStatus(hChannel, lpBuffer, pnSize); });
}
