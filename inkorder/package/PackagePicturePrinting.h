// Printing of the cartridge package picture: the picture at the size it has on the screen,
// centred in an 80 mm x 100 mm area at the top left of a page of the popup's printer.
#pragma once
#include <windows.h>

#include "PackedDib.h"

// Where and how large the picture lands on the page, in printer pixels.
struct PrintPlacement {
    int x, y;
    int iWidth, iHeight;
};

// The placement of a bitmap of w x h screen pixels for screen and printer resolutions (dpi).
PrintPlacement ComputePrintPlacement(int iWidth, int iHeight, int iScreenDpiX, int iScreenDpiY, int iPrinterDpiX,
                                     int iPrinterDpiY);

struct PackagePrintJob {
    LPCWSTR lpszPrinter;
    LPCWSTR lpszDocumentName;  // at most 128 characters are used
    int iScreenDpiX, iScreenDpiY;
};

// Prints the picture as one page; FALSE (with a trace line) when the printer's settings or
// device context cannot be had or the document cannot be started.
BOOL PrintPackagePicture(const PackagePrintJob& job, const PackedDib& dib);
