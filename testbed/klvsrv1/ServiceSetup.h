// The status service program's own switches, as the monitoring preferences use them:
//   " /IS"  creates the service in the service manager, with this program (" /SVC") as its
//           binary, and starts it; an existing service gets this program as binary
//   " /R"   stops the service and deletes it
//   " /SVC" runs as the service (started by the service manager) until it is stopped
// The service's name is KLVSRV1_SERVICE_NAME from the environment, else this program's file
// name without extension. /IS and /R write a program record (KLV_RECORD_DIR) when done; /R
// first waits, when KLVSRV1_REMOVE_HOLD names an event, until that event is set.
#pragma once

// TRUE when the command line is one of the switches above; the program's exit code is then
// in nExitCode.
bool RunServiceSwitch(int argc, wchar_t** argv, int& nExitCode);
