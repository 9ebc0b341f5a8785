// The shop and introduction addresses of the driver's IO_URL key, the ink tank type, and the
// buy-now link: the browser (the URL opener recorder) gets the exact address or nothing.
#include <gtest/gtest.h>

#include <algorithm>

#include "BuyNowLinks.h"
#include "DialogDriver.h"
#include "DriverRegistrySwitch.h"
#include "InkOrderFixture.h"
#include "ModuleState.h"
#include "Screenshot.h"

using namespace inktest;

namespace {

constexpr wchar_t kShop[] = L"https://shop.zorva.example/ink?m=KSI-100";

TEST_F(InkOrderPrinter, AddressReadersTakeTheNativeKeyFirst) {
    ScopedIoUrlKey key;
    key.SetString(L"INK_OrderURL", kShop);
    key.SetString(L"INK_IntroURL", L"https://intro.zorva.example/");
    key.SetString(L"INK_SmartURL", std::wstring(200, L'x'));  // 402 bytes: read as absent
    // Starts with old text so that the checks also show the result being replaced on success and
    // emptied on failure.
    CWStr url(L"stale");
    EXPECT_TRUE(GetNewInkOrderURL(L"INK_OrderURL", kDriver, kUrlByDriverName, url));
    EXPECT_EQ(std::wstring(url), kShop);
    // The value name passed here is INK_OrderURL, yet the introduction address comes back: the
    // function finds INK_IntroURL by itself.
    EXPECT_TRUE(GetSmrtQuorilIntroURL(L"INK_OrderURL", kDriver, kUrlByDriverName, url));
    EXPECT_EQ(std::wstring(url), L"https://intro.zorva.example/");
    EXPECT_FALSE(GetNewInkOrderURL(L"INK_SmartURL", kDriver, kUrlByDriverName, url));
    EXPECT_EQ(std::wstring(url), L"");
    EXPECT_FALSE(GetNewInkOrderURL(L"INK_OrderURL", L"KLV No IO_URL Driver", kUrlByDriverName, url));
}

TEST_F(InkOrderPrinter, AddressReadersGoThroughTheRegistryLibrary) {
    CWStr url;
    // No native key is made in this test, so with the redirection off there is nothing to read.
    // The addresses that follow can only come from the library's store.
    EXPECT_FALSE(GetNewInkOrderURL(L"INK_OrderURL", kDriver, kUrlByDriverName, url)) << "redirection off";
    ASSERT_EQ(EnableDriverRegistry(DRIVER_REGISTRY_BY_DRIVER, kDriver), 1);
    EXPECT_TRUE(GetNewInkOrderURL(L"INK_OrderURL", kDriver, kUrlByDriverName, url));
    EXPECT_EQ(std::wstring(url), L"https://www.zorva.example/ink/order/KSI-100");
    EXPECT_TRUE(GetNewInkOrderURL(L"INK_SmartURL", kDriver, kUrlByDriverName, url));
    EXPECT_EQ(std::wstring(url), L"https://www.zorva.example/ink/smart/KSI-100");
    // Even an empty value name gives the introduction address.
    EXPECT_TRUE(GetSmrtQuorilIntroURL(L"", kDriver, kUrlByDriverName, url));
    EXPECT_EQ(std::wstring(url), L"https://www.zorva.example/ink/intro/KSI-100");
}

TEST_F(InkOrderPrinter, InkTankTypeComesFromThePrintersDriver) {
    CWStr type;
    EXPECT_TRUE(GetInkTankType(L"InkTankType", Printer().c_str(), 1, type));
    EXPECT_EQ(std::wstring(type), L"1");
    // The type is looked up through the printer, so an unknown printer fails and empties the text
    // left by the successful call.
    EXPECT_FALSE(GetInkTankType(L"InkTankType", L"KLV No Such Printer", 1, type));
    EXPECT_EQ(std::wstring(type), L"");
}

TEST(WebAddress, OnlyHttpAndHttpsWithoutBlanksOrQuotes) {
    for (const wchar_t* good : {L"http://a.example/", L"HTTPS://a.example/x?y=1&z=%20"})
        EXPECT_TRUE(IsWebAddress(good)) << good;
    // The rejected forms cover a missing scheme, other schemes, a scheme without its slashes, a
    // longer scheme that merely begins with http, and blanks, quotes or line breaks inside an
    // address. A quote matters because the address ends up on a program's command line.
    for (const wchar_t* bad :
         {L"", L"GOZORVA", L"file:///C:/windows/notepad.exe", L"javascript:alert(1)", L"https:", L"httpx://a",
          L"https://a b", L"https://a\"b", L"https://a\r\nb", L"C:\\windows\\notepad.exe"})
        EXPECT_FALSE(IsWebAddress(bad)) << bad;
    EXPECT_FALSE(IsWebAddress(nullptr));
}

// The browser is the URL opener recorder: ShellExecuteW of an http or https address starts it
// through the classes of the local machine.
class BuyNow : public InkOrderPrinter {
protected:
    // The base fixture is set up first. The profile file is written here but takes effect only in
    // tests that call Quietly, so the question can still be tested.
    void SetUp() override {
        InkOrderPrinter::SetUp();
        ASSERT_TRUE(m_libraries.Ok());
        // A model section that opens the shop without asking.
        ASSERT_TRUE(klvtest::WriteFileText(m_profileDir.File(L"quiet.prf"), "[KSI-100]\r\nBuyInkMsgDlg=0\r\n"));
    }
    // The lent modules are given back before the base is torn down and while m_libraries still
    // exists, since members are destroyed only after TearDown.
    void TearDown() override {
        RestoreResourceModules();
        InkOrderPrinter::TearDown();
    }
    // Call it before OpenBuyNowURL in a test that has no dialog driver; otherwise the question
    // would wait for an answer that nobody gives.
    void Quietly() { pBaseInfo->ProfileName = m_profileDir.File(L"quiet.prf").c_str(); }
    std::vector<std::wstring> Opened(size_t count) { return UrlRecorder::Opened(m_records, count); }

    UrlRecorder m_browser;
    InkOrderTestLibraries m_libraries;
    klvtest::ScopedTempDir m_profileDir;
    ScopedIoUrlKey m_key;
};

TEST_F(BuyNow, OpensTheExactAddressOrNothing) {
    Quietly();
    LendResourceModules(m_libraries.Get(3), nullptr);  // no address prefix
    for (const wchar_t* shop : {L"GOZORVA", L"file:///C:/windows/system32/notepad.exe", L"javascript:alert(1)",
                                L"https://shop.zorva.example/\" --new \"x"}) {
        // Every address in this list must give an empty result and start no browser. The last one
        // tries to close the quotes and add an argument of its own.
        m_key.SetString(L"INK_OrderURL", shop);
        EXPECT_EQ(GetBuyNowAddress(kDriver, nullptr).GetLength(), 0) << shop;
        OpenBuyNowURL(nullptr, nullptr);
    }
    m_key.SetString(L"INK_OrderURL", kShop);
    // One bad character in the suffix refuses the whole address, although the shop address alone
    // is valid. The suffix is not dropped and the rest opened.
    EXPECT_EQ(GetBuyNowAddress(kDriver, L" &x=\"1\"").GetLength(), 0) << "a suffix with blanks or quotes";
    OpenBuyNowURL(nullptr, L"&levels=45,8,100");
    OpenBuyNowURL(nullptr, nullptr);
    LendResourceModules(m_libraries.Get(1), nullptr);  // string 31085: the address prefix
    OpenBuyNowURL(nullptr, L"&s=1");

    std::vector<std::wstring> expected = {std::wstring(kShop), std::wstring(kShop) + L"&levels=45,8,100",
                                          L"https://www.zorva.example/redirect?to=" + std::wstring(kShop) + L"&s=1"};
    // The browser starts are separate processes that may finish in any order, so the addresses are
    // compared as sorted lists.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Opened(3), expected);
    // Waits for the starts to end before counting, so that a late extra one would still show up as
    // a fourth record.
    EXPECT_TRUE(klvtest::ProgramRecords::WaitForStartsToEnd(L"klvrecord.exe"));
    EXPECT_EQ(m_records.Read(L"klvrecord.exe").size(), 3u) << "nothing else was opened";
}

// String 31085 may supply the scheme of a shop address that has none; an address with a scheme
// of its own must still be a web address, and the web-link marker is no address.
TEST_F(BuyNow, ThePrefixMaySupplyTheScheme) {
    Quietly();
    const std::wstring redirect = L"https://www.zorva.example/redirect?to=";
    // With library 1 the prefix goes in front of the shop text as it stands:
    // "shop.zorva.example:8080/ink" is accepted because the colon introduces a port, not a scheme.
    // With library 3 the same kind of address has no scheme at all and gives an empty result. A
    // blank in the shop address is refused even behind a valid prefix.
    struct Case {
        const wchar_t* shop;
        int library;  // 1: string 31085 is the redirect prefix; 3: no prefix
        std::wstring expected;
    } cases[] = {
        {L"shop.zorva.example/ink?m=KSI-100", 1, redirect + L"shop.zorva.example/ink?m=KSI-100"},
        {L"shop.zorva.example:8080/ink", 1, redirect + L"shop.zorva.example:8080/ink"},
        {kShop, 1, redirect + kShop},
        {L"shop.zorva.example/ink?m=KSI-100", 3, L""},
        {L"javascript:alert(1)", 1, L""},
        {L"file:///C:/windows/system32/notepad.exe", 1, L""},
        {L"GOZORVA", 1, L""},
        {L"shop.zorva.example/a b", 1, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shop);
        m_key.SetString(L"INK_OrderURL", c.shop);
        LendResourceModules(m_libraries.Get(c.library), nullptr);
        EXPECT_EQ(std::wstring(GetBuyNowAddress(kDriver, nullptr)), c.expected) << c.library;
    }
    m_key.SetString(L"INK_OrderURL", L"shop.zorva.example/ink?m=KSI-100");
    LendResourceModules(m_libraries.Get(1), nullptr);
    // The order is prefix, shop address, suffix, so "&s=1" ends up at the very end of the opened
    // address.
    OpenBuyNowURL(nullptr, L"&s=1");
    EXPECT_EQ(Opened(1), std::vector<std::wstring>{redirect + L"shop.zorva.example/ink?m=KSI-100&s=1"});
}

TEST_F(BuyNow, MissingShopAddressOpensNothing) {
    Quietly();
    // The driver's key exists but has no INK_OrderURL, which is a different case from a missing
    // key. The second call, with the address in place, proves that the browser can be reached, so
    // a single record means the first call opened nothing.
    m_key.SetString(L"Other", L"x");
    OpenBuyNowURL(nullptr, L"&s=1");
    m_key.SetString(L"INK_OrderURL", kShop);
    OpenBuyNowURL(nullptr, nullptr);
    EXPECT_EQ(Opened(1), std::vector<std::wstring>{kShop});
    EXPECT_TRUE(klvtest::ProgramRecords::WaitForStartsToEnd(L"klvrecord.exe"));
    EXPECT_EQ(m_records.Read(L"klvrecord.exe").size(), 1u);
}

// Without BuyInkMsgDlg = 0 the user is asked first; Cancel opens nothing.
TEST_F(BuyNow, TheQuestionDecides) {
    // Quietly is not called here, so OpenBuyNowURL shows its question and returns only after a
    // button is pressed.
    m_key.SetString(L"INK_OrderURL", kShop);
    LendResourceModules(m_libraries.Get(1), nullptr);
    // Cancel comes first and OK second. Both rounds share the same records, so exactly one opened
    // address at the end shows that only OK led to the browser.
    for (int answer : {IDCANCEL, IDOK}) {
        klvtest::DialogDriver driver(45000);
        driver.Run([&] { return OpenBuyNowURL(nullptr, nullptr); },
                   [&](klvtest::DialogDriver& d) {
                       HWND hBox = d.WaitForDialog(L"Ink Shop");
                       ASSERT_NE(hBox, nullptr);
                       EXPECT_NE(klvtest::DialogDriver::Text(hBox).find(L"Ink Shop"), std::wstring::npos);
                       if (answer == IDCANCEL) {
                           d.CaptureWindow(hBox);
                           EXPECT_TRUE(klvtest::SaveScreenshot(L"inkorder_buynow_question.png", hBox));
                       }
                       klvtest::DialogDriver::PressButton(hBox, answer);
                   });
    }
    EXPECT_EQ(Opened(1), std::vector<std::wstring>{L"https://www.zorva.example/redirect?to=" + std::wstring(kShop)});
    EXPECT_TRUE(klvtest::ProgramRecords::WaitForStartsToEnd(L"klvrecord.exe"));
    EXPECT_EQ(m_records.Read(L"klvrecord.exe").size(), 1u);
}

}  // namespace
