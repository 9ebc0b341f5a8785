/*
 * Zeroes the whole record first and then sets the fields whose "none" value is not zero.
 */
#include "PrinterStatusData.h"
#include <cstring>

void PrinterStatusData::Reset() {
    std::memset(this, 0, sizeof(*this));
    bStatusCode = 0xFF;
    bErrorCode = 0xFF;
    bRcByte = 0xFF;
    lLogoResult = -1;
    lRcFlags = -1;
    std::memset(bChipData, 0xFF, sizeof(bChipData));
    std::memset(bExtraByte, 0xFF, sizeof(bExtraByte));
}
