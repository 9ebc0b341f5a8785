// Fields of an IEEE 1284 device ID ("MFG:Zorva;CMD:D4,ESCPL2;MDL:PX-100;").
#pragma once
#include <windows.h>
#include "CWStr.h"

// The text after lpszKey (for example L"MDL:") up to the next ";" or the end; the key is
// matched with case at the start of a field. Empty when the device ID has no such field.
CWStr GetDeviceIdField(LPCWSTR lpszDeviceId, LPCWSTR lpszKey);
