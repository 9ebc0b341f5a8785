// The demo printer's replies decoded as a printer of the sample model's would be: every ink the
// model has, with a cartridge the meters colour and the driver names, and each low-ink warning
// on the ink that runs low.
#include <algorithm>
#include <string>

#include "CPrinterStatus.h"
#include "CPrnInkName.h"
#include "CStatusInfo.h"
#include "DemoScenario.h"
#include "ModuleState.h"
#include "ReplyBytes.h"
#include "SampleDriverPrinter.h"
#include "TqApiDefs.h"

using namespace statustest;

namespace {

constexpr BYTE kFirstLowInkWarning = 16;  // warning 16 + i: ink i runs low

class DemoReplies : public SampleDriverPrinter {};

}  // namespace

TEST_F(DemoReplies, EveryInkOfTheModelIsColouredNamedAndWarnedOfWhereItIsLow) {
    UseModel(L"KSI-100");
    CStatusInfo info;
    CPrnInkName names(Printer().c_str(), Resources());
    bool bLowInkSeen = false;
    for (const DemoStep& step : DemoSteps()) {
        if (step.fields.empty()) continue;  // switched off: no reply
        SCOPED_TRACE(step.label);
        const Bytes reply = TextReply(step.fields + "\f");
        const auto status =
            info.CreateStatusObject(TQ_CHANNEL_LOCAL, reply.data(), static_cast<int>(reply.size()), 0, 0, FALSE);
        PrinterStatusData data{};
        ASSERT_TRUE(status && status->GetStatusBuffer(&data));
        ASSERT_EQ(data.bInkCount, pModelSettings->InkColorNum);
        for (int i = 0; i < data.bInkCount; ++i) {
            EXPECT_NE(CStatusInfo::GetInkColorOrder(data.wCodeSlots[i]), 0) << "a meter without colour at " << i;
            CWStr name;
            EXPECT_TRUE(names.GetInkInfoText(data.wCodeSlots[i], i, name) && !name.IsEmpty())
                << "a meter without name at " << i;
        }
        const BYTE* pLowest = std::min_element(data.bRemainingInk, data.bRemainingInk + data.bInkCount);
        for (int w = 0; w < data.bWarningCount; ++w) {
            const int iInk = data.bWarningCodes[w] - kFirstLowInkWarning;
            if (iInk < 0 || iInk >= data.bInkCount) continue;
            bLowInkSeen = true;
            EXPECT_EQ(iInk, pLowest - data.bRemainingInk) << "the low-ink warning is not on the lowest ink";
            CWStr text;
            status->GetSubMessage(text);
            CWStr inkName;
            ASSERT_TRUE(names.GetInkInfoText(data.wCodeSlots[iInk], iInk, inkName));
            const std::wstring label(inkName);
            EXPECT_NE(std::wstring(text).find(label.substr(0, label.find(L"\r\n"))), std::wstring::npos)
                << "the message does not name the low ink: " << std::wstring(text);
        }
    }
    EXPECT_TRUE(bLowInkSeen) << "no step warns of low ink";
}
