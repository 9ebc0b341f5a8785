// The status window's copy of a progress meter's record, read by its panes.
#pragma once
#include "CRootObject.h"
#include "ProgressData.h"

class CProgressInfo : public CRootObject {
public:
    // Copies the record in and marks the copy valid.
    void SetProgressData(const ProgressData& data);
    // 1 and the copy when it is valid and its job's progress is to be shown; else 0 and zeros.
    int GetProgressData(ProgressData* pData) const;
    BOOL IsValid() const { return m_bValid; }
    // The copy becomes invalid and zero-filled.
    void Clear();
    // The copy shows its job as complete (progress 100 of 100, no time left).
    void MarkComplete();

private:
    ProgressData m_data = {};
    BOOL m_bValid = FALSE;
};
