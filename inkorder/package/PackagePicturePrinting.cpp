/*
 * Prints one bitmap on one page at its on-screen size, centred in an area of 80 by 100 mm.
 * PrintPackagePicture gets the printer's settings, creates a device context with them and then
 * keeps to the order StartDoc, StartPage, drawing, EndPage, EndDoc. ComputePrintPlacement turns
 * screen pixels into printer dots just before the drawing, when the printer's resolution can be
 * asked from the context.
 */
#include "PackagePicturePrinting.h"

#include <winspool.h>

#include <algorithm>
#include <vector>

#include "CPrinterHandle.h"
#include "CTraceLog.h"
#include "GdiObjects.h"

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kAreaWidthMm = 80.0;
constexpr double kAreaHeightMm = 100.0;

// One GetPrinterW result in a buffer of the size a first call reports; empty when none.
std::vector<BYTE> QueryPrinter(HANDLE hPrinter, DWORD dwLevel) {
    DWORD cbNeeded = 0;
    // Meant to fail and report the size; 0 bytes means that the level gives nothing for this
    // printer.
    GetPrinterW(hPrinter, dwLevel, nullptr, 0, &cbNeeded);
    if (cbNeeded == 0) return {};
    std::vector<BYTE> block(cbNeeded);
    if (!GetPrinterW(hPrinter, dwLevel, block.data(), cbNeeded, &cbNeeded)) return {};
    return block;
}

// The user's settings of the printer, else its default ones, else those of level 2. The
// buffer holds the settings the pointer points into.
const DEVMODEW* PrinterSettings(LPCWSTR lpszPrinter, std::vector<BYTE>& block) {
    CPrinterHandle printer(lpszPrinter);
    if (!printer.IsOpen()) return nullptr;
    // Each query replaces the buffer, so a pointer taken from an earlier level must not be kept.
    block = QueryPrinter(printer.Get(), 9);
    if (!block.empty() && reinterpret_cast<const PRINTER_INFO_9W*>(block.data())->pDevMode)
        return reinterpret_cast<const PRINTER_INFO_9W*>(block.data())->pDevMode;
    block = QueryPrinter(printer.Get(), 8);
    if (!block.empty() && reinterpret_cast<const PRINTER_INFO_8W*>(block.data())->pDevMode)
        return reinterpret_cast<const PRINTER_INFO_8W*>(block.data())->pDevMode;
    block = QueryPrinter(printer.Get(), 2);
    // This pointer may still be null, which the caller treats like missing settings.
    if (!block.empty()) return reinterpret_cast<const PRINTER_INFO_2W*>(block.data())->pDevMode;
    return nullptr;
}

}  // namespace

PrintPlacement ComputePrintPlacement(int iWidth, int iHeight, int iScreenDpiX, int iScreenDpiY, int iPrinterDpiX,
                                     int iPrinterDpiY) {
    // A bitmap of 240 by 192 pixels at 96 dpi becomes 1500 by 1200 dots at 600 dpi, or 63.5 by
    // 50.8 mm. Half of the space left in the area is 8.25 and 24.6 mm, so x is 194 and y is 581
    // dots. The screen resolutions must not be zero.
    const double w = double(iWidth) * iPrinterDpiX / iScreenDpiX;
    const double h = double(iHeight) * iPrinterDpiY / iScreenDpiY;
    const double mx = iPrinterDpiX / kMmPerInch, my = iPrinterDpiY / kMmPerInch;
    const int x = static_cast<int>((kAreaWidthMm - w / mx) * 0.5 * mx);
    const int y = static_cast<int>((kAreaHeightMm - h / my) * 0.5 * my);
    // A picture larger than the area is not shrunk: 400 pixels become 2500 dots, about 105.8 mm,
    // and the negative offset is raised to 0.
    return {std::max(x, 0), std::max(y, 0), static_cast<int>(w), static_cast<int>(h)};
}

BOOL PrintPackagePicture(const PackagePrintJob& job, const PackedDib& dib) {
    CTraceLog log(L"PrintPackagePicture");
    // Must outlive the use of pSettings, which points into it.
    std::vector<BYTE> settingsBlock;
    const DEVMODEW* pSettings = PrinterSettings(job.lpszPrinter, settingsBlock);
    if (!pSettings) {
        log.Print(L"Failed to get DEVMODE\n");
        return FALSE;
    }
    const CCreatedDC dc(CreateDCW(nullptr, job.lpszPrinter, nullptr, pSettings));
    if (!dc.Get()) {
        log.Print(L"::CreateDC failed\n");
        return FALSE;
    }
    WCHAR szName[129] = {};
    // Cuts a longer title to 128 characters and always adds the terminating null.
    lstrcpynW(szName, job.lpszDocumentName ? job.lpszDocumentName : L"", 129);
    DOCINFOW doc{};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = szName;
    const int iDoc = StartDocW(dc.Get(), &doc);
    log.Print(L"StartDoc : ret = %d, lasterror = %d\n", iDoc, static_cast<int>(GetLastError()));
    if (iDoc <= 0) return FALSE;
    const int iPage = StartPage(dc.Get());
    log.Print(L"StartPage : ret = %d, lasterror = %d\n", iPage, static_cast<int>(GetLastError()));
    if (iPage <= 0) {
        // StartDocW has already opened a job, so it is dropped here and no empty document is left
        // behind.
        AbortDoc(dc.Get());
        return FALSE;
    }
    const PrintPlacement place =
        ComputePrintPlacement(dib.iWidth, dib.iHeight, job.iScreenDpiX, job.iScreenDpiY,
                              GetDeviceCaps(dc.Get(), LOGPIXELSX), GetDeviceCaps(dc.Get(), LOGPIXELSY));
    // Draws the whole bitmap. The offsets count from the corner of the printable area, not from
    // the edge of the paper.
    StretchDIBits(dc.Get(), place.x, place.y, place.iWidth, place.iHeight, 0, 0, dib.iWidth, dib.iHeight, dib.pBits,
                  dib.pInfo, DIB_RGB_COLORS, SRCCOPY);
    const int iEndPage = EndPage(dc.Get());
    log.Print(L"EndPage : ret = %d, lasterror = %d\n", iEndPage, static_cast<int>(GetLastError()));
    // Called even when EndPage failed, so that the job is closed; the result is TRUE only if both
    // succeeded.
    const int iEndDoc = EndDoc(dc.Get());
    log.Print(L"EndDoc : ret = %d, lasterror = %d\n", iEndDoc, static_cast<int>(GetLastError()));
    return iEndPage > 0 && iEndDoc > 0;
}
