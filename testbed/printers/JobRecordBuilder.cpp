/*
 * Lays out a job record in one buffer: header, table of two entries, flag bytes, then the id and
 * option texts, with the table giving each text's offset from the record's start and its size.
 */
#include "JobRecordBuilder.h"

#include <cstring>
#include <string>

#include "JobDataRecord.h"

namespace klvprinters {

std::vector<BYTE> JobRecord(DWORD dwJobId, DWORD dwOption, const std::vector<BYTE>& flags) {
    const std::wstring id = std::to_wstring(dwJobId), option = std::to_wstring(dwOption);
    const DWORD cbHeader = sizeof(JobDataRecord), cbTable = 2 * sizeof(JobDataEntry);
    // Sizes are in bytes and count the terminating null: id 12 takes (2 + 1) * 2 = 6. With three
    // flag bytes the id starts at cbHeader + cbTable + 3, and the option 6 bytes later.
    const DWORD cbId = static_cast<DWORD>((id.size() + 1) * 2), cbOption = static_cast<DWORD>((option.size() + 1) * 2);
    const DWORD offId = cbHeader + cbTable + static_cast<DWORD>(flags.size());
    const DWORD offOption = offId + cbId;
    std::vector<BYTE> record(offOption + cbOption);
    const JobDataRecord head{static_cast<DWORD>(record.size()), cbHeader, cbTable, 0, 2,
                             static_cast<DWORD>(flags.size())};
    memcpy(record.data(), &head, sizeof head);
    const JobDataEntry entries[2] = {{offId, cbId, JOBDATA_TYPE_JOBID, 0},
                                     {offOption, cbOption, JOBDATA_TYPE_OPTION, 0}};
    memcpy(record.data() + cbHeader, entries, sizeof entries);
    if (!flags.empty()) memcpy(record.data() + cbHeader + cbTable, flags.data(), flags.size());
    memcpy(record.data() + offId, id.c_str(), cbId);
    memcpy(record.data() + offOption, option.c_str(), cbOption);
    return record;
}

}  // namespace klvprinters
