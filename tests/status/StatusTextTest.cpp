// Sub messages naming the cartridges concerned, and the ink-status address.
#include "SampleDriverPrinter.h"
#include "CPrinterStatus.h"
#include "CStatusInfo.h"
#include "ReplyBytes.h"
#include "TestSupport.h"
#include "ModuleState.h"
#include "TqApiDefs.h"

using namespace statustest;

namespace {

class StatusTexts : public SampleDriverPrinter {
protected:
    // Builds a status from the reply alone, passing 0 as the status number, and returns its sub
    // message. The length returned by GetSubMessage must match the text it filled in. A missing
    // status is reported with ADD_FAILURE because ASSERT can't be used in a function that returns
    // a value.
    std::wstring SubMessage(const Bytes& reply) {
        auto status =
            m_info.CreateStatusObject(TQ_CHANNEL_LOCAL, reply.data(), static_cast<int>(reply.size()), 0, 0, FALSE);
        if (!status) {
            ADD_FAILURE() << "no status";
            return L"";
        }
        CWStr text;
        const int length = status->GetSubMessage(text);
        EXPECT_EQ(text.GetLength(), length);
        return std::wstring(text);
    }

    CStatusInfo m_info;
};

// Inks of the reply: cartridge code, colour code, remaining ink.
Bytes Inks(std::initializer_list<Bytes> inks) {
    // The braces make a block of one byte, the entry size 3, and each ink passed in must therefore
    // add exactly three bytes.
    Bytes block{3};
    for (const Bytes& ink : inks) {
        block = Join(block, ink);
    }
    return Element(0x0F, block);
}

}  // namespace

// A message with a list is a heading followed by one line per ink, each ended by CR LF; when no
// name is found, the heading stands alone. Warning codes 0x11 and 0x13 refer to ink positions 1
// and 3. They are sent in reverse here, yet the lines follow the order of the inks.
TEST_F(StatusTexts, SubMessagesListTheInksConcerned) {
    UseModel(L"KSI-100");
    // Inks 0 (black) and 3 (magenta) empty: status 2, "Replace these ink cartridges".
    EXPECT_EQ(L"Replace these ink cartridges:\r\nBlack KSI-BK10/KSI-BK11\r\nMagenta KSI-MA10\r\n",
              SubMessage(BinaryReply(
                  {Element(0x01, {0}), Element(0x02, {5}), Inks({{1, 0, 0}, {3, 1, 50}, {6, 4, 50}, {4, 2, 0}})})));
    // Warnings 0x11 and 0x13: cyan and magenta low.
    EXPECT_EQ(L"These ink cartridges are low:\r\nCyan KSI-CY10\r\nMagenta KSI-MA10\r\n",
              SubMessage(BinaryReply({Element(0x01, {4}), Element(0x04, {0x13, 0x11}),
                                      Inks({{1, 0, 50}, {3, 1, 10}, {6, 4, 50}, {4, 2, 10}})})));
    // A name is looked up with the ink's own cartridge code: position 1 with code 1 has none.
    EXPECT_EQ(L"These ink cartridges are low:\r\n",
              SubMessage(BinaryReply({Element(0x01, {4}), Element(0x04, {0x11}), Inks({{1, 0, 50}, {1, 0, 10}})})));
    // Ink replacement (status code 8) names the inks to replace, not the empty ones.
    EXPECT_EQ(
        L"Replace these ink cartridges, then close the cover:\r\nBlack KSI-BK10/KSI-BK11\r\nLight Cyan KSI-LC10\r\n",
        SubMessage(BinaryReply({Element(0x01, {8}), Inks({{1, 0, 'r'}, {3, 1, 50}, {6, 4, 'i'}, {4, 2, 0}})})));
    // A sub message without a list.
    EXPECT_EQ(L"The printer is ready to print.", SubMessage(TextReply("ST:04;\f")));
}

TEST_F(StatusTexts, AllSixCartridgeErrorsNameEveryInk) {
    UseModel(L"KSI-100");
    // Matches the six inks in the reply below. Error code 5 came with a "Replace" heading when two
    // inks were empty; with all six at 'i' the heading asks to check them instead.
    pModelSettings->InkColorNum = 6;
    EXPECT_EQ(
        L"Check these ink cartridges:\r\nBlack KSI-BK10/KSI-BK11\r\nCyan KSI-CY10\r\nLight Cyan KSI-LC10\r\n"
        L"Magenta KSI-MA10\r\nLight Magenta KSI-LM10\r\nYellow KSI-YE10\r\n",
        SubMessage(
            BinaryReply({Element(0x01, {0}), Element(0x02, {5}),
                         Inks({{1, 0, 'i'}, {3, 1, 'i'}, {6, 4, 'i'}, {4, 2, 'i'}, {7, 5, 'i'}, {5, 3, 'i'}})})));
}

TEST_F(StatusTexts, SubMessageWithoutStrings) {
    UseModel(L"KSI-100");
    const Bytes reply = TextReply("ST:04;\f");
    auto status =
        m_info.CreateStatusObject(TQ_CHANNEL_LOCAL, reply.data(), static_cast<int>(reply.size()), 0, 0, FALSE);
    ASSERT_TRUE(status);
    CWStr main;
    // Shows that the status and its texts work while the resource modules are loaded, so the empty
    // result below can only come from their removal.
    EXPECT_GT(status->GetMainMessage(main), 0);
    EXPECT_STREQ(L"Ready", main);
    RestoreResourceModules();
    // Starts with old text, since a failed lookup must clear the string as well as return 0.
    CWStr text = L"before";
    EXPECT_EQ(0, status->GetSubMessage(text));
    EXPECT_TRUE(text.IsEmpty());
}

// The address always lists six levels. Levels above 100, such as 253, and inks that the data
// doesn't have are written as NA, while an empty ink stays 0: 50, 253 and 0 become
// "50,NA,0,NA,NA,NA". The hyphen of the model name is dropped, and the nation is the value set in
// the registry here.
TEST_F(StatusTexts, InkStatusAddress) {
    UseModel(L"KSI-100");
    klvtest::ScopedRegValue nation(HKEY_CURRENT_USER, L"Software\\Zorva\\KLV3\\Debug", L"Debug_Nation");
    nation.SetString(L"122");
    PrinterStatusData data;
    data.Reset();
    data.bInkCount = 3;
    data.bRemainingInk[0] = 50;
    data.bRemainingInk[1] = 253;
    data.bRemainingInk[2] = 0;
    CWStr url;
    CPrinterStatus::GetInkStatusURL(url, &data);
    EXPECT_STREQ(
        L"https://www.zorva.example/go?model=KSI100&nation=122&to="
        L"https://www.zorva.example/inkstatus?count=6&levels=50,NA,0,NA,NA,NA",
        url);

    // Only the first six inks count.
    data.bInkCount = 8;
    // Gives every ink its own level, 10 to 17, so the result shows which ones were taken: 10 to
    // 15.
    for (int i = 0; i < 8; ++i) {
        data.bRemainingInk[i] = static_cast<BYTE>(10 + i);
    }
    CPrinterStatus::GetInkStatusURL(url, &data);
    EXPECT_NE(nullptr, wcsstr(url, L"levels=10,11,12,13,14,15"));

    // The string still holds the address from the call before, so this also shows that missing
    // data empties it.
    CPrinterStatus::GetInkStatusURL(url, nullptr);
    EXPECT_TRUE(url.IsEmpty());
    // Comes last because the calls above need the modules; without them even valid data gives no
    // address.
    RestoreResourceModules();
    CPrinterStatus::GetInkStatusURL(url, &data);
    EXPECT_TRUE(url.IsEmpty());
}
