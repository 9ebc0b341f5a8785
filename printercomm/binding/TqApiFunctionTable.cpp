/*
 * Fills the table of library functions from a loaded module, pairing each export name with the
 * member that receives its address, and tests whether the table is full. Windows compares export
 * names by case, so the texts must match exactly.
 */
#include "CModuleOwner.h"
#include "TqApiDefs.h"

// The addresses are valid only while hModule stays loaded, which is why CTqApiBase resets its
// table after freeing the library.
BOOL TqApiFunctionTable::Bind(HMODULE hModule) {
    return BindProcTable(hModule, {{"TQInitialize", TQInitialize},
                                   {"TQRelease", TQRelease},
                                   {"TQGetDeviceID", TQGetDeviceID},
                                   {"TQGetAvailableChannel", TQGetAvailableChannel},
                                   {"TQOpenChannel", TQOpenChannel},
                                   {"TQCloseChannel", TQCloseChannel},
                                   {"TQSetOption", TQSetOption},
                                   {"TQGetOption", TQGetOption},
                                   {"TQReceiveCancel", TQReceiveCancel},
                                   {"TQGetStatus", TQGetStatus},
                                   {"TQReceive", TQReceive},
                                   {"TQSend", TQSend}});
}

BOOL TqApiFunctionTable::IsComplete() const {
    return TQInitialize && TQRelease && TQGetDeviceID && TQGetAvailableChannel && TQOpenChannel && TQCloseChannel &&
           TQSetOption && TQGetOption && TQReceiveCancel && TQGetStatus && TQReceive && TQSend;
}
