// PrDisplaySpoolJob's queue-window path with the shell's printer command replaced by a
// recorder (Wine's SHInvokePrinterCommandW ends the process): the name and parent reach the
// command, and the redirection is off again afterwards.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "DriverRegistrySwitch.h"
#include "PrinterQueue.h"

extern "C" int WINAPI PrDisplaySpoolJob(LPCWSTR PrinterName, HWND hParent);

namespace {

struct QueueCall {
    HWND hParent;
    std::wstring printer;
};
std::vector<QueueCall> g_calls;

BOOL RecordQueue(HWND hParent, LPCWSTR lpszPrinter) {
    g_calls.push_back({hParent, lpszPrinter});
    return TRUE;
}

TEST(SpoolJobSeam, NamedPrinterOpensItsQueueOverTheParent) {
    g_calls.clear();
    PrinterQueueOpener previous = SetPrinterQueueOpener(RecordQueue);
    HWND hParent = GetDesktopWindow();
    EXPECT_EQ(0, PrDisplaySpoolJob(L"\\\\server\\KLV Queue", hParent));
    EXPECT_EQ(-1, PrDisplaySpoolJob(L"", hParent));
    EXPECT_EQ(-1, PrDisplaySpoolJob(nullptr, hParent));
    SetPrinterQueueOpener(previous);
    ASSERT_EQ(1u, g_calls.size());
    EXPECT_EQ(hParent, g_calls[0].hParent);
    EXPECT_EQ(L"\\\\server\\KLV Queue", g_calls[0].printer);
    EXPECT_FALSE(IsDriverRegistryEnabled());
}

}  // namespace
