// Rules every export follows around its work: the refill of the printer information.
#pragma once
#include <windows.h>

// Refills the module's printer information: -1 invalid, 0 partial, 1 complete.
int RefillPrinterInformation(LPCWSTR lpszPrinterName, LPCWSTR lpszDriverName, LPCWSTR lpszPortName,
                             LPCWSTR lpszModelID, LPCWSTR lpszDatFileName = nullptr,
                             LPCWSTR lpszResourceName = nullptr);
