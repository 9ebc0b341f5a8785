// Fields of an IEEE 1284 device ID ("MFG:Zorva;CMD:D4,ESCPL2;MDL:KSI-100;CLS:PRINTER;").
#pragma once
#include <windows.h>

#include "CWStr.h"

// The text after the key (for example "MDL:") up to the next ";" or the end; empty when the
// device ID has no such key. The key is matched with case.
CWStr GetDeviceIdField(LPCWSTR lpszDeviceId, LPCWSTR lpszKey);
