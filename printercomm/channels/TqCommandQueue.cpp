/*
 * Records leave in arrival order; CopyOldest keeps its record listed until RemoveOldest drops it.
 */
#include "TqCommandQueue.h"

TqCommandRecord::TqCommandRecord(const BYTE* pCommand, int nLength, BOOL bSnmp) : bWrapped(bSnmp) {
    // A null pointer or a length of 0 or less leaves Command empty.
    if (pCommand && nLength > 0) Command.assign(pCommand, pCommand + nLength);
}

BOOL TqCommandQueue::CopyOldest(TqCommandRecord& record) const {
    if (m_Records.empty()) return FALSE;
    record = m_Records.front();
    return TRUE;
}

void TqCommandQueue::RemoveOldest() {
    if (!m_Records.empty()) m_Records.pop_front();
}
