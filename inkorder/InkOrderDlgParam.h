// The ink-order dialog's argument record, filled from the ink-order program's request. The
// texts are borrowed for the length of the dialog.
#pragma once
#include <windows.h>

// Order types of the dialog: the user asked (mode "MENU"), or a reminder mode.
enum InkOrderType : int {
    kOrderTypeMenu = 3,
    kOrderTypeAuto20 = 4,
    kOrderTypeAuto10 = 5,
    kOrderTypeAuto05 = 6,
    kOrderTypeAuto00 = 7,
};

struct InkOrderDlgParam {
    LPCWSTR PrinterName;
    LPCWSTR DriverName;
    LPCWSTR PortName;
    LPCWSTR ModelID;
    int OrderType;
    LPCWSTR InkLeft;          // per ink two hexadecimal digits (or NA, RE, WE, CI)
    LPCWSTR OrderURL;         // only logged
    LPCWSTR InkTankType;      // only logged
    LPCWSTR ColorNotifyCode;  // per ink two decimal digits: the ink's order number
    LPCWSTR InkCodes;         // per ink two decimal digits: the cartridge code; may be null
};
