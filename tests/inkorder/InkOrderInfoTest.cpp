// The ink-order dialog's model: the driver's borders and texts, the ink-order program's per-ink
// texts, the cartridge names and the main message over order types, states and layouts.
#include <gtest/gtest.h>

#include "CInkOrderInfo.h"
#include "DriverRegistrySwitch.h"
#include "InkOrderFixture.h"
#include "ModuleState.h"
#include "TextTemplate.h"

using namespace inktest;

namespace {

// Items are separated by commas and read as numbers up to the first character that does not fit:
// "x7" gives 0 and "8y" gives 8. Missing items repeat the last one, so "20,10" becomes 20, 10, 10,
// 10, and a fifth item is dropped.
TEST(BorderLineText, ItemsRepeatTheLastAndStopAtFour) {
    struct Case {
        const wchar_t* text;
        BorderLines expected;
    };
    const Case cases[] = {
        {L"30,15,5,0", {30, 15, 5, 0}},   {L"20,10", {20, 10, 10, 10}},        {L",5", {0, 5, 5, 5}},
        {L"20,10,5,0,1", {20, 10, 5, 0}}, {L" +25, -3,x7,8y", {25, -3, 0, 8}}, {L"", kDefaultBorderLines},
    };
    for (const Case& c : cases) {
        // The defaults go in before each call, so the empty text is expected to leave them as they
        // are.
        BorderLines borders = kDefaultBorderLines;
        ParseBorderLine(c.text, borders);
        EXPECT_EQ(borders, c.expected) << testing::PrintToString(std::wstring(c.text));
    }
}

TEST(InkTexts, RemainsCodesAndNotifyCodesAreReadInPairs) {
    struct Remain {
        const wchar_t* text;
        std::vector<int> remains;
    };
    // Each pair is hexadecimal, so 2D is 45, or a letter code: NA gives 255, re and we give 254,
    // ci gives 253. A half pair at the end is dropped, as in "2D0". In "G11G" reading stops at the
    // G, so G1 is 0 and 1G is 16. The ci text has eight pairs, of which the first six are kept.
    for (const Remain& c : {Remain{L"2D08NAre", {45, 8, 255, 254}}, Remain{L"2D0", {45}}, Remain{L"G11G", {0, 16}},
                            Remain{L"ci0A0B0C0D0E0F10", {253, 10, 11, 12, 13, 14}}, Remain{L"we", {254}}}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        InkOrderDlgParam param{};
        // The other members are zero from the initializer, so the remains are the only input.
        param.InkLeft = c.text;
        CInkOrderInfo parsed;
        // The test program's own module serves as a library handle that is not null; nothing here
        // needs ink-order resources.
        ASSERT_TRUE(parsed.ReBuildOrderInfo(GetModuleHandleW(nullptr), &param));
        EXPECT_EQ(parsed.m_iRemainCount, static_cast<int>(c.remains.size()));
        EXPECT_TRUE(parsed.m_bRemainsGiven);
        for (size_t i = 0; i < c.remains.size(); ++i)
            EXPECT_EQ(parsed.GetRemain(static_cast<int>(i)), DWORD(c.remains[i]));
        // Positions outside 0 to 5 give 0xFFFFFFFF, which differs from the codes 253 to 255 that a
        // text can produce.
        EXPECT_EQ(parsed.GetRemain(6), 0xFFFFFFFFu);
        EXPECT_EQ(parsed.GetRemain(-1), 0xFFFFFFFFu);
    }

    CInkOrderInfo codes;
    codes.SetInkCode(L"010306040705");
    EXPECT_EQ(codes.m_inkCodes, (std::array<WORD, 6>{1, 3, 6, 4, 7, 5}));
    // Only three whole pairs are left, and the codes 4, 7 and 5 of the call before are cleared to
    // 0. A null text, in contrast, changes nothing.
    codes.SetInkCode(L"0103060");
    EXPECT_EQ(codes.m_inkCodes, (std::array<WORD, 6>{1, 3, 6, 0, 0, 0}));
    codes.SetInkCode(nullptr);
    EXPECT_EQ(codes.m_inkCodes, (std::array<WORD, 6>{1, 3, 6, 0, 0, 0}));

    InkOrderDlgParam param{};
    param.ColorNotifyCode = L"0102050304060708";
    CInkOrderInfo notify;
    ASSERT_TRUE(notify.ReBuildOrderInfo(GetModuleHandleW(nullptr), &param));
    // The first six of the eight pairs, in the order of the text; 07 and 08 have no cartridge to
    // go to.
    const int expected[6] = {1, 2, 5, 3, 4, 6};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(notify.m_cartridges[i].NotifyCode, expected[i]);
    // InkLeft is null here, which is told apart from a text that was given.
    EXPECT_FALSE(notify.m_bRemainsGiven);
    EXPECT_FALSE(notify.ReBuildOrderInfo(nullptr, &param));
    EXPECT_FALSE(notify.ReBuildOrderInfo(GetModuleHandleW(nullptr), nullptr));
}

TEST(Placeholders, AreFilledLiterallyInOrder) {
    EXPECT_EQ(std::wstring(FillPlaceholders(L"a%sb%sc", {L"1", L"2"})), L"a1b2c");
    // Only %s is a placeholder; %d and %n stay as text. The second %s takes the inserted "%n",
    // which is not scanned again, and "z" is left over. Where texts run out, as in the next check,
    // the remaining placeholders become empty.
    EXPECT_EQ(std::wstring(FillPlaceholders(L"%s %d %n %s", {L"x", L"%n", L"z"})), L"x %d %n %n");
    EXPECT_EQ(std::wstring(FillPlaceholders(L"%s|%s|%s", {L"only"})), L"only||");
    EXPECT_EQ(std::wstring(FillPlaceholders(L"100%", {})), L"100%");
}

// The main message over its matrix: the test libraries' templates name their string and
// separate the texts with "|", so the expected text shows which text went where.
class MainMessage : public InkOrderPrinter {
protected:
    void SetUp() override {
        InkOrderPrinter::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use both
        // libraries without checking again.
        ASSERT_TRUE(m_libraries.Ok());
    }
    void TearDown() override { InkOrderPrinter::TearDown(); }
    // The info for an order type with remains 45, 8, 100, 3 and cartridges K, C, LC, M.
    CInkOrderInfo Info(int version, int orderType, int state, const wchar_t* driver = L"KLV No IO_URL Driver") {
        InkOrderDlgParam param{Printer().c_str(), driver, Port().c_str(), kModel,      orderType,
                               L"2D086403",       L"",    L"1",           L"01020503", L"01030604"};
        CInkOrderInfo info;
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns one.
        EXPECT_TRUE(info.ReBuildOrderInfo(m_libraries.Get(version), &param));
        // Set after the build, so the test's state is the one GetMainMessage sees.
        info.m_iShutOffState = state;
        return info;
    }
    // The optional ok tells an empty message that counts as success from one that was refused,
    // which the text alone cannot show.
    std::wstring Message(const CInkOrderInfo& info, int version, const int* second = nullptr, BOOL* ok = nullptr) {
        CWStr text;
        BOOL result = info.GetMainMessage(m_libraries.Get(version), second, text);
        if (ok) *ok = result;
        return std::wstring(text);
    }
    InkOrderTestLibraries m_libraries;
};

TEST_F(MainMessage, FillsEachTemplateOfTheMatrix) {
    const std::wstring P = Printer();
    // C for border 10 (order type 5): position 1 (8), 3 (3) and the two positions without ink.
    const std::wstring C10 = L"\r\nC\r\nM\r\n\r\n\r\n";
    // Each listed position adds a line break and its name, and one more break closes the list. LC
    // with 100 is left out; the two positions without ink add a break with no name.
    const std::wstring Cmenu = L"\r\nK\r\nC\r\nM\r\n\r\n\r\n";  // everything below 100 %
    const std::wstring C00 = L"\r\n\r\n\r\n";                   // only the empty positions
    struct Case {
        int type, state, version;
        std::wstring expected;
    };
    // State 1 picks the E templates and state 0 the D templates, followed by the order type. The
    // printer's name appears only in state 0 with version 1, and the two versions can order the
    // same texts differently, as the rows for type 5 show.
    const Case cases[] = {
        {3, 1, 1, L"E3:BUY|" + Cmenu},
        {3, 1, 3, L"E3:BUY|" + Cmenu},
        {3, 0, 1, L"D3:BUY|" + P},
        {3, 0, 3, L"D3:BUY"},
        {5, 1, 1, L"E5:BUY|" + C10 + L"|LATER"},
        {5, 1, 3, L"E5:" + C10 + L"|BUY|LATER"},
        {5, 0, 1, L"D5:" + C10 + L"|BUY|" + P + L"|LATER"},
        {5, 0, 3, L"D5:" + C10 + L"|BUY|LATER"},
        {7, 1, 1, L"E7:BUY|" + C00},
        {7, 1, 3, L"E7:" + C00 + L"|BUY"},
        {7, 0, 1, L"D7:" + C00 + L"|BUY|" + P},
        {7, 0, 3, L"D7:" + C00 + L"|BUY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " state " << c.state << " version " << c.version);
        BOOL ok = FALSE;
        EXPECT_EQ(Message(Info(c.version, c.type, c.state), c.version, nullptr, &ok), c.expected);
        EXPECT_TRUE(ok);
    }
}

TEST_F(MainMessage, BordersAndSecondLinesShapeTheCartridgeList) {
    // Order types 4 and 6 use borders 20 and 5.
    EXPECT_EQ(Message(Info(3, 4, 1), 3), L"E4:\r\nC\r\nM\r\n\r\n\r\n|BUY|LATER");
    // With border 5 the cartridge C at 8 drops out and only M at 3 keeps its name.
    EXPECT_EQ(Message(Info(3, 6, 1), 3), L"E6:\r\nM\r\n\r\n\r\n|BUY|LATER");
    // A second line adds the information of cartridges that have one (the sample's InkInfo).
    const int second[6] = {1, 1, 1, 1, 1, 1};
    CInkOrderInfo info = Info(3, 5, 1);
    CWStr cyanInfo;
    // The search below needs a real information text, so the test stops if position 1 has none.
    ASSERT_TRUE(info.GetCartridgeText(1, cyanInfo, 2));
    std::wstring message = Message(info, 3, second);
    EXPECT_NE(message.find(L"\r\nC " + std::wstring(cyanInfo) + L"\r\n"), std::wstring::npos) << message;
}

TEST_F(MainMessage, OtherTypesStatesAndLayoutsGiveNoMessage) {
    BOOL ok = TRUE;
    // An unknown order type is a failure, while an undecided state succeeds with an empty text.
    EXPECT_EQ(Message(Info(3, 8, 1), 3, nullptr, &ok), L"");
    EXPECT_FALSE(ok);
    EXPECT_EQ(Message(Info(3, 5, kShutOffUndecided), 3, nullptr, &ok), L"");
    EXPECT_TRUE(ok);
    // Filled beforehand to show that a failing call also clears the caller's text.
    CWStr text(L"old");
    EXPECT_FALSE(Info(3, 5, 1).GetMainMessage(GetModuleHandleW(nullptr), nullptr, text)) << "no layout version";
    EXPECT_EQ(std::wstring(text), L"");
}

// The driver's custom texts replace the resource strings; a template is never a printf format.
TEST_F(MainMessage, CustomTextsComeFromTheDriversKey) {
    ScopedIoUrlKey key;
    // The placeholders take the cartridge list, the buy text and the later text in that order; the
    // fourth finds nothing and becomes empty.
    key.SetString(L"Custom_Msg10", L"Low %d%% in%s, press %s or %s %n%s");
    key.SetString(L"Custom_BtnWhereToBuy", L"Shop");
    key.SetString(L"Custom_BtnRemindMeLater", L"Later please");
    key.SetString(L"Custom_BtnCancel", L"Never");
    // Order type 5 uses the second border, so K at 45 is not listed although it is below 50. The
    // message still comes from Custom_Msg10, so its name does not follow the border.
    key.SetString(L"BorderLine", L"50,40");
    // The key has to be filled before this call, because the borders are read while the info is
    // built.
    CInkOrderInfo info = Info(3, 5, 1, kDriver);
    EXPECT_EQ(std::wstring(info.GetBtnCancel()), L"Never");
    EXPECT_EQ(info.m_borders, (BorderLines{50, 40, 40, 40}));
    // Border 40: positions 1 and 3 and the empty ones.
    EXPECT_EQ(Message(info, 3), L"Low %d%% in\r\nC\r\nM\r\n\r\n\r\n, press Shop or Later please %n");
}

TEST_F(MainMessage, CartridgeNamesFollowCodesAndOverrides) {
    CInkOrderInfo info = Info(3, 3, 1);
    CWStr name;
    EXPECT_TRUE(info.GetCartridgeText(0, name, 1));
    EXPECT_EQ(std::wstring(name), L"K");
    EXPECT_TRUE(info.GetCartridgeText(3, name, 1));
    EXPECT_EQ(std::wstring(name), L"M");
    EXPECT_FALSE(info.GetCartridgeText(4, name, 1)) << "the naming stops at the first code not in its row";
    EXPECT_FALSE(info.GetCartridgeText(-1, name, 1));

    ScopedIoUrlKey key;
    // Renames position 1 only. The renamed cartridge also loses its information text, which the
    // same position has without the override.
    key.SetString(L"012", L"Cyan XL 202");
    CInkOrderInfo renamed = Info(3, 3, 1, kDriver);
    CWStr information;
    EXPECT_TRUE(renamed.GetCartridgeText(1, name, 1));
    EXPECT_EQ(std::wstring(name), L"Cyan XL 202");
    EXPECT_FALSE(renamed.GetCartridgeText(1, information, 2));
    EXPECT_TRUE(renamed.GetCartridgeText(0, information, 2)) << "position 0 keeps the printer's InkInfo";
}

TEST_F(MainMessage, EnablePopupStateFollowsUserThenDriver) {
    ScopedIoUrlKey key;
    key.SetDword(L"EnablePopup", 1);
    // Checked before IoEnablePopup exists, so the driver's value decides. Once the user's value is
    // there it wins both ways: 0 over the driver's 1, then 1 over the driver's 0.
    EXPECT_TRUE(CInkOrderInfo::GetEnablePopupState());
    m_monitorKey.SetDword(L"IoEnablePopup", 0);
    EXPECT_FALSE(CInkOrderInfo::GetEnablePopupState());
    m_monitorKey.SetDword(L"IoEnablePopup", 1);
    key.SetDword(L"EnablePopup", 0);
    EXPECT_TRUE(CInkOrderInfo::GetEnablePopupState());
}

// Without a key of its own the driver's settings come through the driver's registry library.
TEST_F(MainMessage, SettingsComeThroughTheRegistryLibrary) {
    // SetUp switched the library off, so it has to be enabled before the info is built.
    ASSERT_EQ(EnableDriverRegistry(DRIVER_REGISTRY_BY_DRIVER, kDriver), 1);
    CInkOrderInfo info = Info(3, 5, 1, kDriver);
    // The second border is 15 here and not the 10 that order type 5 has without driver settings,
    // so the values do come from the library.
    EXPECT_EQ(info.m_borders, (BorderLines{30, 15, 5, 0}));
    EXPECT_EQ(std::wstring(info.GetBtnWhereToBuy()), L"Order Ink Now");
    EXPECT_TRUE(CInkOrderInfo::GetEnablePopupState());
    DisableDriverRegistry();
    // With neither a key nor the library to ask, the popup counts as disabled.
    EXPECT_FALSE(CInkOrderInfo::GetEnablePopupState());
}

}  // namespace
