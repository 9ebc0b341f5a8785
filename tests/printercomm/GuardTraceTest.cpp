// A fault inside the bidirectional library leaves its trace line: "Exception Error : " and the
// entry point's name. The trace file and switch are shared (LOCKS tracelog).
#include <shlobj.h>

#include "BindingFixture.h"
#include "CTqApiChannel.h"
#include "CTraceLog.h"

using namespace bindingtest;

namespace {

// Scripts faults into two entry points, calls both through one channel object while tracing is on,
// then searches the trace file for each name. The channel lives in an inner block, so its
// destructor runs before tracing is switched off.
TEST_F(BindingTest, GuardedFaultsAreWrittenToTheTraceLog) {
    std::wstring folder = static_cast<LPCWSTR>(CTraceLog::GetLogPath());
    folder = folder.substr(0, folder.find_last_of(L'\\'));
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    // A file left from an earlier run could already hold the expected lines, so it goes before
    // tracing starts.
    DeleteFileW(CTraceLog::GetLogPath());
    tqsim::PrinterSimulatorScript script = StandardScript();
    script.Rule("TQGetStatus.query", "access").Rule("TQOpenChannel", "raise");
    ASSERT_TRUE(sim.Apply(script));
    CTraceLog::SetSwitch(TRUE);
    {
        CTqApiChannel channel(TQ_KIND_PRINTER, kPrinter, TQ_CHANNEL_LOCAL, TQ_MODE_STATUS);
        int nSize = 0;
        EXPECT_EQ(TQ_ERR_EXCEPTION, channel.TQGetStatus(1, nullptr, &nSize));
        EXPECT_EQ(TQ_ERR_EXCEPTION, channel.OpenChannel());
    }
    CTraceLog::SetSwitch(FALSE);
    std::vector<uint8_t> bytes = klvtest::ReadFileBytes(static_cast<LPCWSTR>(CTraceLog::GetLogPath()));
    DeleteFileW(CTraceLog::GetLogPath());
    ASSERT_GT(bytes.size(), 2u);
    // Skips the two leading bytes and reads the rest as 16-bit characters: 42 bytes give 20. The
    // size check above keeps the subtraction from wrapping.
    std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    EXPECT_NE(std::wstring::npos, text.find(L"Exception Error : TQGetStatus\n"));
    EXPECT_NE(std::wstring::npos, text.find(L"Exception Error : TQOpenChannel\n"));
}

}  // namespace
