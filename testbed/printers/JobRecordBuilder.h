// A job record as a host hands it to PrStartView and a status window passes it on in
// WM_COPYDATA: the job's spooler id and option as UTF-16 decimal texts, then the flag bytes.
#pragma once
#include <windows.h>

#include <vector>

namespace klvprinters {

std::vector<BYTE> JobRecord(DWORD dwJobId, DWORD dwOption, const std::vector<BYTE>& flags = {});

}  // namespace klvprinters
