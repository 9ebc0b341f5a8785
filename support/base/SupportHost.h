// Which program the support library serves. The status-monitor library and the tray program
// link the same code; the tray program's copies of a few functions differ slightly (local-
// machine keys always opened for reading, string values read with a fixed size hint, no LMW
// step in the resource library path). The tray program selects its host once at start; the
// choice is kept with the module flags (ModuleFlags.cpp).
#pragma once

enum class SupportHost { Library, TrayProgram };

void SetSupportHost(SupportHost host);
bool IsTrayProgramHost();
