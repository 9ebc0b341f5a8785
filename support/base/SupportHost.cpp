/*
 * Stores and tests the host kind in the shared module flags.
 */
#include "SupportHost.h"

#include "ModuleState.h"

void SetSupportHost(SupportHost host) { ModuleFlags().host = host; }

bool IsTrayProgramHost() { return ModuleFlags().host == SupportHost::TrayProgram; }
