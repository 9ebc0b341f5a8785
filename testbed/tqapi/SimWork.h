// The work of each entry point of the simulator, under the rule the entry point found (an
// injected fault has struck before any of it begins).
#pragma once
#include "SimScript.h"

namespace tqsim {

int TQInitializeWork(const SimRule& rule);
int TQReleaseWork(const SimRule& rule);
int TQGetDeviceIDWork(const SimRule& rule, int kind, const char* name, char* buffer, int* size);
int TQGetAvailableChannelWork(const SimRule& rule, int kind, const char* name, void* buffer, int* size);
int TQOpenChannelWork(const SimRule& rule, int kind, const char* name, unsigned long channelId);
int TQCloseChannelWork(const SimRule& rule, int handle);
int TQSetOptionWork(const SimRule& rule, int handle, int option, void* value, int size);
int TQGetOptionWork(const SimRule& rule, int handle, int option, void* value, int* size);
int TQReceiveCancelWork(const SimRule& rule, int handle);
int TQGetStatusWork(const SimRule& rule, int handle, void* buffer, int* size);
int TQSendWork(const SimRule& rule, int handle, const void* data, int length);
int TQReceiveWork(const SimRule& rule, int handle, void* buffer, int* size, int waitMs);

}  // namespace tqsim
