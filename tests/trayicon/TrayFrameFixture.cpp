/*
 * Gives the tray suites a fast-running frame and plain reads of its effects, in the printer map
 * and in log files.
 */
#include "TrayFrameFixture.h"

#include <vector>

#include "PrinterMapRecords.h"
#include "SharedPrinterMap.h"
#include "TestSupport.h"

namespace trayframe {

namespace {
constexpr wchar_t kSampleMap[] = L"KLVSampleMap";
}  // namespace

TrayTimings ShortTimings() {
    // Fields not set here keep their defaults; tests override those they need, such as
    // dwIconRetryMs.
    TrayTimings t;
    t.dwMaskCheckMs = 100;
    t.dwHklmStartWaitMs = 0;
    t.dwStartWaitMs = 0;
    t.dwOtherTrayWaitMs = 0;
    return t;
}

void Pump() {
    // The condition never holds, so only the limit of 200 ends the pumping.
    PumpUntil([] { return false; }, 200);
}

HWND TraySlot(const std::wstring& printer) {
    const auto record = klvtest::FindPrinterMapRecord(kSampleMap, printer.c_str());
    // A missing record and a stored zero both give null.
    return record ? reinterpret_cast<HWND>(static_cast<INT_PTR>(record->hTrayWindow)) : nullptr;
}

std::string ReadLog(const std::wstring& path) {
    std::vector<uint8_t> bytes = klvtest::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Each character is cut to one byte, so text beyond ASCII would be garbled.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

}  // namespace trayframe
