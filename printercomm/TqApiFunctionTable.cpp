/*
 * Fills a table of library entry points by their exported names. Bind succeeds only when every
 * name resolves, and IsComplete repeats that test later on the stored pointers, so a copied table
 * can be checked without the module.
 */
#include "SafeLibraryLoad.h"
#include "TqApiDefs.h"

namespace {

template <class T>
bool BindOne(HMODULE hModule, const char* lpszName, T& pfn) {
    pfn = GetProcAs<T>(hModule, lpszName);
    return pfn != nullptr;
}

}  // namespace

BOOL TqApiFunctionTable::Bind(HMODULE hModule) {
    *this = TqApiFunctionTable();
    // The chain stops at the first missing name. If TQOpenChannel is absent, the four pointers
    // before it stay set, while it and the later ones do not, so IsComplete is FALSE as well.
    return BindOne(hModule, "TQInitialize", TQInitialize) && BindOne(hModule, "TQRelease", TQRelease) &&
           BindOne(hModule, "TQGetDeviceID", TQGetDeviceID) &&
           BindOne(hModule, "TQGetAvailableChannel", TQGetAvailableChannel) &&
           BindOne(hModule, "TQOpenChannel", TQOpenChannel) && BindOne(hModule, "TQCloseChannel", TQCloseChannel) &&
           BindOne(hModule, "TQSetOption", TQSetOption) && BindOne(hModule, "TQGetOption", TQGetOption) &&
           BindOne(hModule, "TQReceiveCancel", TQReceiveCancel) && BindOne(hModule, "TQGetStatus", TQGetStatus) &&
           BindOne(hModule, "TQReceive", TQReceive) && BindOne(hModule, "TQSend", TQSend);
}

BOOL TqApiFunctionTable::IsComplete() const {
    return TQInitialize && TQRelease && TQGetDeviceID && TQGetAvailableChannel && TQOpenChannel && TQCloseChannel &&
           TQSetOption && TQGetOption && TQReceiveCancel && TQGetStatus && TQReceive && TQSend;
}
