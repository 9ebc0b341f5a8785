// The spooler jobs a progress meter watches, oldest first: a singly linked list with count,
// head and tail. Not locked itself; its meter's lock guards it.
#pragma once
#include <windows.h>
#include <memory>
#include <vector>

class CJobArray {
public:
    struct Node {
        DWORD dwJobId;
        DWORD dwParam;
        std::unique_ptr<Node> pNext;
    };

    CJobArray() = default;
    ~CJobArray();
    CJobArray(const CJobArray&) = delete;
    CJobArray& operator=(const CJobArray&) = delete;

    DWORD GetCount() const { return m_dwCount; }
    // Appends a job at the tail; FALSE when no memory was left.
    BOOL Append(DWORD dwJobId, DWORD dwParam);
    // The job at a position (0-based); null at or beyond the count.
    const Node* GetAt(DWORD dwPosition) const;
    const Node* Find(DWORD dwJobId) const;
    // The listed job ids in order, so that a caller can work on them outside the lock.
    std::vector<DWORD> GetJobIds() const;
    // Removes the job at a position; a position at or beyond the count removes nothing.
    void RemoveAt(DWORD dwPosition);
    // Removes a job by its id; FALSE when it is not listed.
    BOOL Remove(DWORD dwJobId);
    void RemoveAll();

private:
    std::unique_ptr<Node> m_pHead;
    Node* m_pTail = nullptr;
    DWORD m_dwCount = 0;
};
