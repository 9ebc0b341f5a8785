// The tray program built for tests with a short start retry (klvpanelquick.EXE in the sample
// install folder).
#pragma once
#include <windows.h>

// A start that finds its printer unavailable asks again after this long (the program's own
// period is 30 s).
inline constexpr DWORD kQuickStartRetryMs = 5000;
