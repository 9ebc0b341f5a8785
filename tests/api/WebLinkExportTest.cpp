// PrGetGoZorvaUrl through the built library: the support address from both registry views and
// the subkeys, the ordering-service addresses, the buy-ink address with the printer's ink
// levels, the web-link marker and library, the size handshake and the refill's refusal.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "KlvCoreFixture.h"

namespace apitest {
namespace {

// The category is the low byte of the argument. The tests below show these four answered from
// registry values, while 15, 99 and 5 go to the web-link library.
constexpr int kBuyInk = 2, kSupport = 6, kSmart = 7, kIntro = 11;
// Get fills the whole buffer with this value before the call, so one changed character is enough
// to show that something was written.
constexpr wchar_t kSentinel = 0xCCCC;
constexpr wchar_t kShopPrefix[] = L"https://shop.zorva.example/redirect?to=";
constexpr wchar_t kWebLink[] = L"https://www.zorva.example/gz/";

// What one call left behind. size is in bytes, not characters, and works both ways: it holds the
// room offered before the call and the number the library reports after it.
struct Url {
    int result = -100;
    int size = 0;
    std::wstring text;
    bool untouched = false;  // nothing was written into the buffer
};

// The web-link library's log, named in this process's environment for the test.
class WebLinkLog {
public:
    // The variable belongs to the whole process, so only one such log can be in use at a time. The
    // destructor removes it before m_dir goes, so no later call is pointed at a folder whose owner
    // is gone.
    WebLinkLog() { SetEnvironmentVariableW(L"KLV_GOLINK_LOG", m_dir.File(L"golink.log").c_str()); }
    ~WebLinkLog() { SetEnvironmentVariableW(L"KLV_GOLINK_LOG", nullptr); }
    // Splits the log at each newline. Text after the last newline is dropped, so only finished
    // lines count: "a\nb" gives just "a".
    std::vector<std::string> Lines() const {
        std::vector<uint8_t> bytes = klvtest::ReadFileBytes(m_dir.File(L"golink.log"));
        std::vector<std::string> lines;
        std::string line;
        for (uint8_t b : bytes) {
            if (b == '\n')
                lines.push_back(std::exchange(line, {}));
            else
                line += static_cast<char>(b);
        }
        // A line still being collected here had no newline and is left out.
        return lines;
    }

private:
    klvtest::ScopedTempDir m_dir;
};

// Every test gets its own printer, library and log, which is why the tests can expect exact line
// counts. The members are built in declaration order, so the printer and its driver package exist
// before the library is loaded, and they go in reverse, with the library released before the
// printer. Keep that order when adding members.
class WebLinkExport : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(printer.Ok());
        ASSERT_NE(nullptr, core.PrGetGoZorvaUrl);
    }
    // Makes one call with a fresh buffer of 2048 characters, which is the default size of 4096
    // bytes. A test must not pass a larger size, or the library would be told of room that is not
    // there.
    Url Get(int category, const wchar_t* additional = L"", int size = 4096, const wchar_t* model = L"KSI-100",
            const SessionPrinter* target = nullptr) {
        const SessionPrinter& p = target ? *target : printer;
        std::vector<wchar_t> buffer(2048, kSentinel);
        Url url;
        url.size = size;
        url.result = core.PrGetGoZorvaUrl(p.Name().c_str(), p.Driver().c_str(), p.Port().c_str(), model, category,
                                          additional, &url.size, buffer.data());
        // The whole buffer is checked, so a write past the size offered would show as well.
        url.untouched = std::all_of(buffer.begin(), buffer.end(), [](wchar_t c) { return c == kSentinel; });
        // The text is read only after success. On any other result the buffer may hold nothing but
        // the filler, which has no terminator.
        if (url.result == 0) url.text = buffer.data();
        return url;
    }
    // The suffix starts with a space because these keys stand beside the driver's own key, as in
    // "Software\Zorva\<driver> IO_URL", and not below it.
    std::wstring DriverKey(const wchar_t* suffix) const { return L"Software\\Zorva\\" + printer.Driver() + suffix; }

    SessionPrinter printer{L"KLV Api WebLink"};
    KlvCore core;
    WebLinkLog log;
};

TEST_F(WebLinkExport, SupportAddressComesFromEitherRegistryViewAndTheSubkeys) {
    EXPECT_EQ(1, Get(kSupport).result) << "no TS_URL key";
    const std::wstring longUrl = L"https://www.zorva.example/" + std::wstring(104, L'x');  // 130 characters
    const struct {
        const char* name;
        const wchar_t* root;  // below HKLM
        std::vector<std::pair<std::wstring, std::wstring>> subkeys;
        std::wstring expected;
    } cases[] = {
        {"E first",
         L"Software\\Zorva\\",
         {{L"A", L"https://a.example/"}, {L"E", L"https://e.example/"}},
         L"https://e.example/"},
        {"first subkey with a value",
         L"Software\\Zorva\\",
         {{L"A", L""}, {L"B", L"https://b.example/"}},
         L"https://b.example/"},
        {"32-bit view", L"Software\\Wow6432Node\\Zorva\\", {{L"E", L"https://wow.example/"}}, L"https://wow.example/"},
        {"too long for the read", L"Software\\Zorva\\", {{L"E", longUrl}}, L""},
    };
    // The keys of a case last for one turn of the loop, so no case sees the addresses of the one
    // before. The subkeys are declared after their parent and therefore go first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        klvtest::ScopedTestKey key(c.root + printer.Driver() + L" TS_URL", HKEY_LOCAL_MACHINE);
        std::vector<std::unique_ptr<klvtest::ScopedTestKey>> subkeys;
        for (const auto& [name, value] : c.subkeys) {
            subkeys.push_back(std::make_unique<klvtest::ScopedTestKey>(key.Path() + L"\\" + name, HKEY_LOCAL_MACHINE));
            // An empty value means that the subkey exists without TSupportURL. In the second case
            // A is such a subkey, and the search has to go on to B.
            if (!value.empty()) subkeys.back()->SetString(L"TSupportURL", value);
        }
        Url url = Get(kSupport);
        EXPECT_EQ(0, url.result);
        EXPECT_EQ(c.expected, url.text);
        EXPECT_EQ(static_cast<int>((c.expected.size() + 1) * 2), url.size);
        EXPECT_EQ(0, Get(0x100 | kSupport).result) << "only the low byte is the category";
    }
}

TEST_F(WebLinkExport, OrderingServiceAddressesAndTheExactMarker) {
    EXPECT_EQ(1, Get(kIntro).result);
    EXPECT_EQ(1, Get(kSmart).result);
    klvtest::ScopedTestKey io(DriverKey(L" IO_URL"), HKEY_LOCAL_MACHINE);
    io.SetString(L"INK_IntroURL", L"https://intro.example/");
    io.SetString(L"INK_SmartURL", L"GOZORVAX");
    EXPECT_EQ(L"https://intro.example/", Get(kIntro).text);
    EXPECT_EQ(L"GOZORVAX", Get(kSmart).text) << "only the exact marker goes to the web-link library";

    io.SetString(L"INK_SmartURL", L"GOZORVA");
    Url url = Get(kSmart, L"extra text");
    EXPECT_EQ(0, url.result);
    EXPECT_EQ(std::wstring(kWebLink) + L"7/KLV%20Inkjet%20100/extra%20text", url.text);
    // One line after all these calls: the plain address, the missing values and "GOZORVAX" never
    // reached the library. The log shows the text as it was passed, while the address has its
    // spaces escaped.
    ASSERT_EQ(1u, log.Lines().size());
    EXPECT_EQ("klvgolink.dll|7|KLV Inkjet 100|extra text", log.Lines()[0]);
}

TEST_F(WebLinkExport, BuyInkAddressCarriesThePrefixAndTheInkLevelsWhenTheModelAllows) {
    EXPECT_EQ(1, Get(kBuyInk).result) << "no order address";
    klvtest::ScopedTestKey io(DriverKey(L" IO_URL"), HKEY_LOCAL_MACHINE);
    // This address has 22 + 180 = 202 characters. Unlike the support address, which comes back
    // empty with result 0, an order address that is too long counts as absent and gives 1.
    io.SetString(L"INK_OrderURL", L"https://order.example/" + std::wstring(180, L'o'));
    EXPECT_EQ(1, Get(kBuyInk).result) << "an address longer than the read limit is missing";

    io.SetString(L"INK_OrderURL", L"https://order.example/");
    EXPECT_EQ(std::wstring(kShopPrefix) + L"https://order.example/", Get(kBuyInk, L"", 4096, L"KSI-200").text)
        << "a model without EnableStatUrl gets no ink levels";

    tqsim::ScopedPrinterSimulator sim;
    tqsim::PrinterSimulatorScript script;
    // The IQ field holds one hex byte per ink: 50, 46, 3C and 28 are the 80, 70, 60 and 40 percent
    // expected in the address below.
    script.Printer(printer.Name())
        .DeviceId(kDeviceId)
        .Channel(kChannelLocal, 7)
        .Status(TextReply("ST:04;IQ:50463C28;"));
    ASSERT_TRUE(sim.Apply(script));
    Url url = Get(kBuyInk);
    ASSERT_EQ(0, url.result);
    const std::wstring head = std::wstring(kShopPrefix) + L"https://order.example/";
    // The fixed start is compared first and the levels are looked for only behind it.
    ASSERT_EQ(head, url.text.substr(0, head.size()));
    EXPECT_NE(std::wstring::npos, url.text.find(L"levels=80,70,60,40", head.size())) << "ink levels appended";

    io.SetString(L"INK_OrderURL", L"GOZORVA");
    url = Get(kBuyInk, L"&more");
    EXPECT_EQ(0, url.result);
    ASSERT_EQ(1u, log.Lines().size());
    const std::string line = log.Lines()[0];
    EXPECT_EQ(0u, line.find("klvgolink.dll|2|KLV Inkjet 100|https://www.zorva.example/go?model=")) << line;
    EXPECT_NE(std::string::npos, line.find("levels=80,70,60,40,NA,NA&more")) << "ink levels, then the caller's text";
}

TEST_F(WebLinkExport, OtherCategoriesAskTheWebLinkLibrary) {
    Url url = Get(15);
    EXPECT_EQ(0, url.result);
    EXPECT_EQ(std::wstring(kWebLink) + L"15/KLV%20Inkjet%20100", url.text);
    EXPECT_EQ(1, Get(99).result) << "a category the library does not know";
    const std::vector<std::string> lines = log.Lines();
    // Category 99 fails, yet it has a log line too: the refusal comes from the library and not
    // from a check before it.
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("klvgolink.dll|15|KLV Inkjet 100|(null)", lines[0]) << "an empty text goes as null";
}

TEST_F(WebLinkExport, SizeHandshakeReportsTheBytesNeededAndWritesNothingShort) {
    klvtest::ScopedTestKey io(DriverKey(L" IO_URL"), HKEY_LOCAL_MACHINE);
    io.SetString(L"INK_IntroURL", L"https://intro.example/");
    // sizeof on the wide literal gives bytes with the terminator, (22 + 1) * 2 = 46, the same unit
    // the call uses.
    const int needed = static_cast<int>(sizeof L"https://intro.example/");
    // The handshake has to hold for an address from the registry and for one from the web-link
    // library. For 15 the size is not known beforehand, so the reported one is used and later
    // checked against the text.
    for (int category : {kIntro, 15}) {
        SCOPED_TRACE(category);
        Url first = Get(category, L"", 0);
        EXPECT_EQ(2, first.result);
        EXPECT_TRUE(first.untouched);
        EXPECT_GE(first.size, 2);
        if (category == kIntro) {
            EXPECT_EQ(needed, first.size);
        }
        // Two bytes less is one character short, the closest miss there can be.
        Url shorter = Get(category, L"", first.size - 2);
        EXPECT_EQ(2, shorter.result);
        EXPECT_TRUE(shorter.untouched);
        Url second = Get(category, L"", first.size);
        EXPECT_EQ(0, second.result);
        EXPECT_EQ(first.size, static_cast<int>((second.text.size() + 1) * 2));
    }
    // A null buffer is allowed while the size is 0, so a caller can ask for the size before
    // allocating.
    int size = 0;
    EXPECT_EQ(2, core.PrGetGoZorvaUrl(printer.Name().c_str(), printer.Driver().c_str(), printer.Port().c_str(),
                                      L"KSI-100", kIntro, L"", &size, nullptr));
    EXPECT_EQ(needed, size);
}

// The empty port makes the call fail with -1, which differs from 1 for no address and 2 for too
// little room. The caller's size stays at 100, so it must not be read as a needed size here.
TEST_F(WebLinkExport, RefusesWhenTheRefillFails) {
    int size = 100;
    wchar_t buffer[50];
    EXPECT_EQ(-1, core.PrGetGoZorvaUrl(printer.Name().c_str(), printer.Driver().c_str(), L"", L"KSI-100", kSupport, L"",
                                       &size, buffer));
    EXPECT_EQ(100, size);
}

// Does not use the fixture, because each case needs a printer with its own driver definitions.
TEST(WebLinkLibraryChoice, SecondKeyAndALibraryWithoutItsFreeFunction) {
    WebLinkLog log;
    const struct {
        const char* name;
        DriverDefinitions defs;
        int result;
        const char* module;
    } cases[] = {
        {"64-bit key first", {.webLinkModule = "klvgolinknf.dll"}, 0, "klvgolink.dll"},
        {"older key, no free function",
         {.webLinkModule32 = "", .webLinkModule = "klvgolinknf.dll"},
         0,
         "klvgolinknf.dll"},
        {"no library", {.webLinkModule32 = "", .webLinkModule = ""}, 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionPrinter printer(L"KLV Api WebLink Choice", c.defs);
        ASSERT_TRUE(printer.Ok());
        KlvCore core;  // loaded after the package copy, which replaces the library's file
        std::vector<wchar_t> buffer(512);
        int size = static_cast<int>(buffer.size() * 2);
        EXPECT_EQ(c.result, core.PrGetGoZorvaUrl(printer.Name().c_str(), printer.Driver().c_str(),
                                                 printer.Port().c_str(), L"KSI-100", 5, L"", &size, buffer.data()));
        if (c.module) {
            EXPECT_EQ(std::wstring(kWebLink) + L"5/KLV%20Inkjet%20100", buffer.data());
            // The log grows over the cases, so the last line is the one that counts. It starts
            // with the name of the module that answered, which tells the two libraries apart
            // although they return the same address.
            ASSERT_FALSE(log.Lines().empty());
            EXPECT_EQ(0u, log.Lines().back().find(c.module));
        }
    }
}

}  // namespace
}  // namespace apitest
