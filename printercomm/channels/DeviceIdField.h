// Fields of an IEEE 1284 device ID ("MFG:Zorva;CMD:D4,ESCPL2;MDL:KSI-100;CLS:PRINTER;").
#pragma once
#include <windows.h>

#include "CWStr.h"

// How a field's value ends: at the next ";" or the end of the text, or only at a ";" (a last
// field without its ";" then has no value).
enum class DeviceIdFieldEnd { SemicolonOrEnd, Semicolon };

// The text after the key (for example "MDL:") up to the field's end; empty when the device ID
// has no such key. The key is matched with case, at the start of a field (the start of the
// text or after a ";" and blanks), so "MDL:" is not found inside "XMDL:".
CWStr GetDeviceIdField(LPCWSTR lpszDeviceId, LPCWSTR lpszKey, DeviceIdFieldEnd end = DeviceIdFieldEnd::SemicolonOrEnd);
