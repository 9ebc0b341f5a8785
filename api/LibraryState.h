// Module-wide state of klvcore.dll that outlives a single export call. The objects are built
// when the host loads the library, in the order of LibraryState.cpp, and torn down in reverse.
#pragma once
#include <windows.h>

#include <memory>

#include "CWStr.h"
#include "MonitorBuffer.h"

class CTqApiBase;

// "software\Zorva\KLV3\Driver\" + driver name of the open status window; empty otherwise.
extern CWStr CurrentDriverKey;
// The cartridge package popup's key path.
extern CWStr PackagePopupKeyPath;
// The polling session's record; null outside a session.
extern std::unique_ptr<MonitorBuffer> pMonitorBuffer;

// The process's binding of the bidirectional library.
CTqApiBase& TqApiBinding();
