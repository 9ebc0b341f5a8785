// What a host knows about the printer it watches: its driver, port and model, the driver's
// copy of the status-monitor library, its resource library and its monitoring key.
#pragma once
#include <windows.h>

#include <string>

struct HostPrinter {
    std::wstring name, driver, port, model;
    std::wstring libraryPath;   // the model profile's PrnDll in the driver's install folder
    std::wstring resourcePath;  // the resource library in the user's language

    // Looks the printer up in the spooler and the driver's definitions; false when any part
    // cannot be found.
    bool Find(const std::wstring& printer);
};
