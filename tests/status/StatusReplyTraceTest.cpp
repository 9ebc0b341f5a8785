// With the trace log on, the binary parser writes the whole reply to it.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <string>
#include "CStatusInfo.h"
#include "CTraceLog.h"
#include "ReplyBytes.h"
#include "TestSupport.h"

using namespace statustest;

TEST(StatusReplyTrace, BinaryReplyIsDumped) {
    const std::wstring log = std::wstring(CTraceLog::GetLogPath());
    SHCreateDirectoryExW(nullptr, log.substr(0, log.rfind(L'\\')).c_str(), nullptr);
    // Lines left by an earlier run could satisfy the search below, so the log starts out absent.
    DeleteFileW(log.c_str());
    CTraceLog::SetSwitch(TRUE);
    const Bytes reply = BinaryReply({Element(0x01, {0x04})});
    PrinterStatusData data;
    EXPECT_TRUE(CStatusInfo::ConvertStatusInfo(&data, reply.data(), static_cast<int>(reply.size())));
    CTraceLog::SetSwitch(FALSE);

    const std::vector<uint8_t> bytes = klvtest::ReadFileBytes(log);
    // Deleted before the first ASSERT, so a failing test leaves no log behind.
    DeleteFileW(log.c_str());
    ASSERT_GE(bytes.size(), 2u);
    const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    // After the ten header bytes, 03 00 is the body length 3, low byte first, and 01 01 04 is the
    // status element.
    EXPECT_NE(std::wstring::npos, text.find(L"Binary Status Reply:40 42 44 43 20 53 54 32 0D 0A 03 00 01 01 04\n"));
}
