/*
 * Each node owns the next one and m_pHead owns the first, while m_pTail merely points at the last,
 * so appending needs no walk. Every change has to keep head, tail and count in step. A node
 * pointer from GetAt or Find is valid only until that job is removed.
 */
#include "CJobArray.h"
#include <new>

CJobArray::~CJobArray() { RemoveAll(); }

BOOL CJobArray::Append(DWORD dwJobId, DWORD dwParam) {
    std::unique_ptr<Node> pNode(new (std::nothrow) Node{dwJobId, dwParam, nullptr});
    if (!pNode) return FALSE;
    // Taken before the move below, which leaves pNode null.
    Node* pNew = pNode.get();
    if (m_pTail)
        m_pTail->pNext = std::move(pNode);
    else
        m_pHead = std::move(pNode);
    m_pTail = pNew;
    ++m_dwCount;
    return TRUE;
}

const CJobArray::Node* CJobArray::GetAt(DWORD dwPosition) const {
    const Node* pNode = m_pHead.get();
    for (DWORD i = 0; pNode && i < dwPosition; ++i) pNode = pNode->pNext.get();
    return pNode;
}

const CJobArray::Node* CJobArray::Find(DWORD dwJobId) const {
    for (const Node* pNode = m_pHead.get(); pNode; pNode = pNode->pNext.get())
        if (pNode->dwJobId == dwJobId) return pNode;
    return nullptr;
}

std::vector<DWORD> CJobArray::GetJobIds() const {
    std::vector<DWORD> jobIds;
    jobIds.reserve(m_dwCount);
    for (const Node* pNode = m_pHead.get(); pNode; pNode = pNode->pNext.get()) jobIds.push_back(pNode->dwJobId);
    return jobIds;
}

void CJobArray::RemoveAt(DWORD dwPosition) {
    if (dwPosition >= m_dwCount) return;
    // Points at the owning link, either m_pHead or a pNext, so the first node needs no case of its
    // own.
    std::unique_ptr<Node>* ppLink = &m_pHead;
    Node* pPrevious = nullptr;
    for (DWORD i = 0; i < dwPosition; ++i) {
        pPrevious = ppLink->get();
        ppLink = &(*ppLink)->pNext;
    }
    // Holds the node until its pNext has moved into the link; it is freed on return.
    std::unique_ptr<Node> pRemoved = std::move(*ppLink);
    *ppLink = std::move(pRemoved->pNext);
    // With three jobs, removing position 2 makes node 1 the tail; removing the only job makes it
    // null.
    if (m_pTail == pRemoved.get()) m_pTail = pPrevious;
    --m_dwCount;
}

BOOL CJobArray::Remove(DWORD dwJobId) {
    DWORD dwPosition = 0;
    for (const Node* pNode = m_pHead.get(); pNode; pNode = pNode->pNext.get(), ++dwPosition) {
        if (pNode->dwJobId == dwJobId) {
            // Append accepts repeated ids, so just the first match goes.
            RemoveAt(dwPosition);
            return TRUE;
        }
    }
    return FALSE;
}

void CJobArray::RemoveAll() {
    // Unlinks node by node so that a long list does not recurse in the destructors.
    while (m_pHead) m_pHead = std::move(m_pHead->pNext);
    m_pTail = nullptr;
    m_dwCount = 0;
}
