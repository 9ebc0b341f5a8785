/*
 * Keeps one module-wide host setting, Library until SetSupportHost changes it.
 */
#include "SupportHost.h"

namespace {
SupportHost g_host = SupportHost::Library;
}

void SetSupportHost(SupportHost host) { g_host = host; }

bool IsTrayProgramHost() { return g_host == SupportHost::TrayProgram; }
