// Cartridge names from the resource library and the driver data file's [InkInfo] section.
#include "SampleDriverPrinter.h"
#include "CPrnInkName.h"
#include "TestSupport.h"

namespace {

class CartridgeNames : public SampleDriverPrinter {};

// A std::wstring must not be built from null, so null becomes a visible "(none)". Comparing
// strings instead of pointers also makes the checks compare the characters.
std::wstring Text(LPCWSTR lpsz) { return lpsz != nullptr ? std::wstring(lpsz) : std::wstring(L"(none)"); }

}  // namespace

// The string number supplies the colour word and the last argument picks the [InkInfo] value: 4150
// with 0 joins "Black" and the BK value. If either part is missing, the result is null and not
// half a name.
TEST_F(CartridgeNames, ComposedFromStringAndInkInfo) {
    CPrnInkInfo info(Resources());
    EXPECT_EQ(L"Black KSI-BK10/KSI-BK11", Text(info.GetCardridgeTypeNum(Printer().c_str(), 4150, 0)));
    EXPECT_EQ(L"Cyan KSI-CY10", Text(info.GetCardridgeTypeNum(Printer().c_str(), 4151, 2)));
    // No InkInfo value for PK (8), no string 4149, no such cartridge number, no such printer.
    EXPECT_EQ(nullptr, info.GetCardridgeTypeNum(Printer().c_str(), 4150, 8));
    EXPECT_EQ(nullptr, info.GetCardridgeTypeNum(Printer().c_str(), 4149, 0));
    EXPECT_EQ(nullptr, info.GetCardridgeTypeNum(Printer().c_str(), 4150, 16));
    EXPECT_EQ(nullptr, info.GetCardridgeTypeNum(L"No Such Printer 6b", 4150, 0));

    // Without a module the current string module serves.
    CPrnInkInfo current;
    // Works because the fixture's SetUp has lent the resource library to the module state.
    EXPECT_EQ(L"Yellow KSI-YE10", Text(current.GetCardridgeTypeNum(Printer().c_str(), 4155, 4)));
}

// The plain form keeps the slash between two cartridge names; the vertical form puts a line break
// in its place. Number 9 is refused here, as are -1 and 16.
TEST_F(CartridgeNames, InkInfoValues) {
    CPrnInkInfo info;
    CWStr value;
    EXPECT_TRUE(info.GetVifInkInfo(Printer().c_str(), 0, value));
    EXPECT_STREQ(L"KSI-BK10/KSI-BK11", value);
    EXPECT_TRUE(info.GetVifInkInfoVertical(Printer().c_str(), 0, value));
    EXPECT_STREQ(L"KSI-BK10\r\nKSI-BK11", value);
    EXPECT_TRUE(info.GetVifInkInfoVertical(Printer().c_str(), 6, value));
    EXPECT_STREQ(L"KSI-LM10", value);
    EXPECT_FALSE(info.GetVifInkInfo(Printer().c_str(), 9, value));
    EXPECT_FALSE(info.GetVifInkInfo(Printer().c_str(), -1, value));
    EXPECT_FALSE(info.GetVifInkInfo(Printer().c_str(), 16, value));
    // value held KSI-LM10 after the last success, so being empty now shows that a failed lookup
    // clears it.
    EXPECT_TRUE(value.IsEmpty());
}

// The limit lies between 127 characters, which are read whole, and 128, which are refused rather
// than cut. Numbers 0 to 3 stand for the keys BK, CL, CY and MA.
TEST_F(CartridgeNames, ValueLimits) {
    klvtest::ScopedTempDir dir;
    const std::wstring file = dir.File(L"limits.ini");
    const std::string value127(127, 'v');
    ASSERT_TRUE(klvtest::WriteFileText(file, "[InkInfo]\r\nBK=" + value127 + "\r\nCL=" + value127 +
                                                 "x\r\n"
                                                 "CY=" +
                                                 std::string(42, '/') + "\r\n"));
    CWStr value;
    EXPECT_TRUE(CPrnInkInfo::ReadInkInfoKey(file.c_str(), 0, value));
    EXPECT_EQ(127, value.GetLength());
    EXPECT_FALSE(CPrnInkInfo::ReadInkInfoKey(file.c_str(), 1, value));  // 128 characters
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_FALSE(CPrnInkInfo::ReadInkInfoKey(file.c_str(), 3, value));  // no MA value
    EXPECT_TRUE(CPrnInkInfo::ReadInkInfoKey(file.c_str(), 2, value));
}

// GetInkName counts positions in the printer's ink list, not [InkInfo] numbers: yellow is at
// position 5 here but has number 4 in the first test. Six positions exist, so 6 and -1 fail.
TEST_F(CartridgeNames, InkNamesByPosition) {
    CPrnInkName names(Printer().c_str(), Resources());
    CWStr name;
    EXPECT_TRUE(names.GetInkName(0, name));
    EXPECT_STREQ(L"Black KSI-BK10/KSI-BK11", name);
    EXPECT_TRUE(names.GetInkName(2, name));
    EXPECT_STREQ(L"Light Cyan KSI-LC10", name);
    EXPECT_TRUE(names.GetInkName(5, name));
    EXPECT_STREQ(L"Yellow KSI-YE10", name);
    EXPECT_FALSE(names.GetInkName(6, name));
    EXPECT_FALSE(names.GetInkName(-1, name));

    // The first argument is an ink code and the second a position, the pair that the demo reply
    // test takes from wCodeSlots. Code 1 at position 0 gives the BK value in its vertical form;
    // code 3 there gives nothing.
    EXPECT_TRUE(names.GetInkInfoText(1, 0, name));
    EXPECT_STREQ(L"KSI-BK10\r\nKSI-BK11", name);
    EXPECT_TRUE(names.GetInkInfoText(7, 4, name));
    EXPECT_STREQ(L"KSI-LM10", name);
    EXPECT_FALSE(names.GetInkInfoText(3, 0, name));
}

// A data file without [InkInfo] is not a failure: both calls return true with an empty text.
// Callers that need a name must therefore test IsEmpty as well. The starting text "before" shows
// that the call itself clears the string.
TEST_F(CartridgeNames, DriverWithoutInkInfo) {
    klvprinters::ScopedDriverVariant driver(L"KLV Sample Inkjet No InkInfo",
                                            "[User Mode Printer Driver Information]\r\nSADatI=KLVSMPL.DAT\r\n");
    klvprinters::ScopedTestPrinter printer(L"KLV Status Model No InkInfo", driver.Name());
    ASSERT_TRUE(driver.Ok() && printer.Ok());
    CPrnInkName names(printer.Name().c_str(), Resources());
    CWStr name = L"before";
    EXPECT_TRUE(names.GetInkName(0, name));
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_TRUE(names.GetInkInfoText(1, 0, name));
    EXPECT_TRUE(name.IsEmpty());
}

// One object asked about two printers reads each printer's own data file.
TEST_F(CartridgeNames, DataFileFollowsThePrinter) {
    klvprinters::ScopedDriverVariant driver(L"KLV Sample Inkjet Other Ink", "[InkInfo]\r\nBK=OTHER-BK\r\n");
    klvprinters::ScopedTestPrinter other(L"KLV Status Model Other Ink", driver.Name());
    ASSERT_TRUE(driver.Ok() && other.Ok());
    // One object serves both queries on purpose: if it kept the first printer's data file, the
    // second answer would still say KSI-BK10/KSI-BK11.
    CPrnInkInfo info(Resources());
    EXPECT_EQ(L"Black KSI-BK10/KSI-BK11", Text(info.GetCardridgeTypeNum(Printer().c_str(), 4150, 0)));
    EXPECT_EQ(L"Black OTHER-BK", Text(info.GetCardridgeTypeNum(other.Name().c_str(), 4150, 0)));
}
