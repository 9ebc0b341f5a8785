// The cartridge package popup for one ink of a printer, as the driver's ink-monitor program asks
// for it: version 2 (with the shop button) when a shop site number, the shop address template
// and the version-2 resources are there, else version 1. One popup per printer and ink across
// processes.
#pragma once
#include <windows.h>

// Ink status "L" low, "LH" low (second stage), anything else out of ink. Always 0; the popup
// shows only when everything it needs is there.
int CallPackagePopUp(LPCWSTR lpszPrinter, LPCWSTR lpszDriver, LPCWSTR lpszPort, LPCWSTR lpszModelID,
                     LPCWSTR lpszInkNumber, LPCWSTR lpszInkStatus);
