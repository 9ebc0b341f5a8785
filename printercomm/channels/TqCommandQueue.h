// One exchange on a command channel (the command sent, the reply read and the result) and
// the first-in first-out list of them that a command channel keeps for sending and for
// replies. The lists take no lock themselves: the command channel guards each with its own.
#pragma once
#include <windows.h>
#include <deque>
#include <vector>

struct TqCommandRecord {
    std::vector<BYTE> Command;
    std::vector<BYTE> Reply;  // empty when the result is 0 or less
    int iResult = 0;          // reply length, 0 or a negative code
    BOOL bWrapped = FALSE;    // the command is an SNMP GetRequest carrying a printer command

    TqCommandRecord() = default;
    TqCommandRecord(const BYTE* pCommand, int nLength, BOOL bSnmp);
};

class TqCommandQueue {
public:
    void Append(const TqCommandRecord& record) { m_Records.push_back(record); }
    // A copy of the oldest record; FALSE when the list is empty.
    BOOL CopyOldest(TqCommandRecord& record) const;
    void RemoveOldest();
    void Clear() { m_Records.clear(); }
    size_t Count() const { return m_Records.size(); }

private:
    std::deque<TqCommandRecord> m_Records;
};
