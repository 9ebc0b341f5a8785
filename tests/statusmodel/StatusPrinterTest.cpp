// What the status model asks the spooler: the queue behind the offline-cancel button and the
// printer's work-offline attribute.
#include "SampleDriverPrinter.h"
#include <winspool.h>
#include <vector>
#include "CPrinterStatus.h"
#include "CStatusInfo.h"
#include "ReplyBytes.h"
#include "TqApiDefs.h"

using namespace statustest;

namespace {

class StatusPrinter : public SampleDriverPrinter {};

// Sets or clears the printer's work-offline attribute.
bool SetWorkOffline(const std::wstring& printer, bool bOffline) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE hPrinter = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &hPrinter, &defaults)) {
        return false;
    }
    DWORD dwNeeded = 0;
    GetPrinterW(hPrinter, 2, nullptr, 0, &dwNeeded);
    std::vector<BYTE> buffer(dwNeeded);
    bool bOk = dwNeeded > 0 && GetPrinterW(hPrinter, 2, buffer.data(), dwNeeded, &dwNeeded);
    if (bOk) {
        auto* pInfo = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
        pInfo->Attributes = bOffline ? (pInfo->Attributes | PRINTER_ATTRIBUTE_WORK_OFFLINE)
                                     : (pInfo->Attributes & ~PRINTER_ATTRIBUTE_WORK_OFFLINE);
        pInfo->pSecurityDescriptor = nullptr;
        bOk = SetPrinterW(hPrinter, 2, buffer.data(), 0) != FALSE;
    }
    ClosePrinter(hPrinter);
    return bOk;
}

}  // namespace

// Status 61 (offline) offers to cancel the offline jobs only while the queue holds some.
TEST_F(StatusPrinter, OfflineCancelButtonFollowsTheQueue) {
    UseModel(L"KSI-100");
    CStatusInfo info;
    const Bytes reply = TextReply("ST:04;\f");
    auto status = info.CreateStatusObject(TQ_CHANNEL_LOCAL, reply.data(), static_cast<int>(reply.size()), 61, 0, FALSE);
    ASSERT_TRUE(status);
    EXPECT_EQ(3582u, status->GetMainMessageId());
    EXPECT_EQ(1600u, status->GetMainButtonId());
    EXPECT_EQ(0u, status->GetSubButtonId());  // the test printer's queue is empty
}

TEST_F(StatusPrinter, WorkOffline) {
    EXPECT_FALSE(CStatusInfo::CheckPrinterOffline(Printer().c_str()));
    ASSERT_TRUE(SetWorkOffline(Printer(), true));
    EXPECT_TRUE(CStatusInfo::CheckPrinterOffline(Printer().c_str()));
    ASSERT_TRUE(SetWorkOffline(Printer(), false));
    EXPECT_FALSE(CStatusInfo::CheckPrinterOffline(Printer().c_str()));
    EXPECT_FALSE(CStatusInfo::CheckPrinterOffline(L""));
    EXPECT_FALSE(CStatusInfo::CheckPrinterOffline(nullptr));
}
