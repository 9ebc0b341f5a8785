// PrDocumentProperties through the built library, with a driver whose configuration library is
// the scriptable stand-in: OK stores the changed settings, Cancel stores nothing, a second
// sheet for the printer is refused while one is open, and a printer of another program gets
// no sheet.
#include <windows.h>
#include <winspool.h>

#include <thread>

#include "KlvCoreFixture.h"
#include "Owners.h"

namespace apitest {
namespace {

// The configuration library's script and log in this process's environment.
class SheetScript {
public:
    SheetScript() { SetEnvironmentVariableW(L"KLV_DRVCFG_LOG", m_dir.File(L"drvcfg.log").c_str()); }
    ~SheetScript() {
        for (const wchar_t* name :
             {L"KLV_DRVCFG_LOG", L"KLV_DRVCFG_ANSWER", L"KLV_DRVCFG_COPIES", L"KLV_DRVCFG_HOLD", L"KLV_DRVCFG_PRIVATE"})
            SetEnvironmentVariableW(name, nullptr);
    }
    // The size of the driver's private settings from now on, as after a driver update.
    void PrivateBytes(int bytes) const {
        SetEnvironmentVariableW(L"KLV_DRVCFG_PRIVATE", std::to_wstring(bytes).c_str());
    }
    void Answer(const wchar_t* answer, int copies) const {
        SetEnvironmentVariableW(L"KLV_DRVCFG_ANSWER", answer);
        SetEnvironmentVariableW(L"KLV_DRVCFG_COPIES", std::to_wstring(copies).c_str());
    }
    void Hold(bool hold) const { SetEnvironmentVariableW(L"KLV_DRVCFG_HOLD", hold ? L"1" : nullptr); }
    int Prompts() const {
        std::vector<uint8_t> bytes = klvtest::ReadFileBytes(m_dir.File(L"drvcfg.log"));
        std::string text(bytes.begin(), bytes.end());
        int count = 0;
        for (size_t at = text.find("prompt"); at != std::string::npos; at = text.find("prompt", at + 1)) ++count;
        return count;
    }

private:
    klvtest::ScopedTempDir m_dir;
};

// The printer's stored default settings, the public part and the driver's private bytes; empty
// when it has none.
std::vector<BYTE> StoredSettings(const std::wstring& printer) {
    HANDLE h = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &h, nullptr)) return {};
    DWORD needed = 0;
    GetPrinterW(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed ? needed : 1);
    std::vector<BYTE> settings;
    if (GetPrinterW(h, 2, buffer.data(), needed, &needed)) {
        const auto* pdm = reinterpret_cast<const BYTE*>(reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->pDevMode);
        if (pdm) {
            const auto* pPublic = reinterpret_cast<const DEVMODEW*>(pdm);
            settings.assign(pdm, pdm + pPublic->dmSize + pPublic->dmDriverExtra);
        }
    }
    ClosePrinter(h);
    return settings;
}

const DEVMODEW* Public(const std::vector<BYTE>& settings) {
    return settings.size() < sizeof(DEVMODEW) ? nullptr : reinterpret_cast<const DEVMODEW*>(settings.data());
}

// The copies of the printer's stored default settings; -1 when it has none.
int StoredCopies(const std::wstring& printer) {
    const std::vector<BYTE> settings = StoredSettings(printer);
    return Public(settings) ? Public(settings)->dmCopies : -1;
}

class DocumentSheet : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(printer.Ok());
        ASSERT_NE(nullptr, core.PrDocumentProperties);
    }
    BOOL Show() { return core.PrDocumentProperties(printer.Name().c_str()); }

    SheetScript script;
    SessionPrinter printer{L"KLV Api Sheet", {.depExe = ThisProgram(), .configFile = L"klvdrvcfg.dll"}};
    KlvCore core;
};

TEST_F(DocumentSheet, OkStoresTheChangedSettingsAndCancelKeepsThem) {
    script.Answer(L"OK", 3);
    EXPECT_TRUE(Show());
    EXPECT_EQ(1, script.Prompts());
    EXPECT_EQ(3, StoredCopies(printer.Name()));

    script.Answer(L"CANCEL", 9);
    EXPECT_TRUE(Show()) << "the export answers TRUE whatever the sheet did";
    EXPECT_EQ(2, script.Prompts());
    EXPECT_EQ(3, StoredCopies(printer.Name()));
}

TEST_F(DocumentSheet, SecondSheetForThePrinterIsRefusedWhileOneIsOpen) {
    CScopedHandle prompting(CreateEventW(nullptr, TRUE, FALSE, L"KLV_DRVCFG_PROMPTING"));
    CScopedHandle release(CreateEventW(nullptr, TRUE, FALSE, L"KLV_DRVCFG_RELEASE"));
    ResetEvent(prompting.Get());
    ResetEvent(release.Get());
    script.Answer(L"OK", 5);
    script.Hold(true);
    BOOL first = FALSE;
    std::thread sheet([&] { first = Show(); });
    const DWORD dwWaited = WaitForSingleObject(prompting.Get(), 10000);
    const BOOL second = dwWaited == WAIT_OBJECT_0 ? Show() : TRUE;
    SetEvent(release.Get());
    sheet.join();
    ASSERT_EQ(WAIT_OBJECT_0, dwWaited) << "the sheet did not open";
    EXPECT_FALSE(second);
    EXPECT_TRUE(first);
    EXPECT_EQ(1, script.Prompts());
    EXPECT_EQ(5, StoredCopies(printer.Name()));
    script.Hold(false);
    script.Answer(L"OK", 6);
    EXPECT_TRUE(Show()) << "the guard went with the first sheet";
    EXPECT_EQ(6, StoredCopies(printer.Name()));
}

// A newer driver's settings are larger than the stored ones: the sheet gets a record of the
// driver's size, and the whole record is stored.
TEST_F(DocumentSheet, LargerSettingsOfANewerDriverAreStoredWhole) {
    script.Answer(L"OK", 3);
    EXPECT_TRUE(Show());
    ASSERT_EQ(3, StoredCopies(printer.Name()));
    ASSERT_EQ(32, Public(StoredSettings(printer.Name()))->dmDriverExtra);

    constexpr WORD kNewerPrivateBytes = 8192;
    script.PrivateBytes(kNewerPrivateBytes);
    script.Answer(L"OK", 4);
    EXPECT_TRUE(Show());
    const std::vector<BYTE> settings = StoredSettings(printer.Name());
    ASSERT_NE(nullptr, Public(settings));
    EXPECT_EQ(4, Public(settings)->dmCopies);
    EXPECT_EQ(kNewerPrivateBytes, Public(settings)->dmDriverExtra);
    EXPECT_EQ(0x5A, settings.back()) << "the driver's last private byte";
}

TEST(DocumentPropertiesOther, PrinterOfAnotherProgramGetsNoSheet) {
    SheetScript script;
    SessionPrinter printer(L"KLV Api Sheet Other", {.configFile = L"klvdrvcfg.dll"});
    ASSERT_TRUE(printer.Ok());
    KlvCore core;
    const int before = StoredCopies(printer.Name());
    script.Answer(L"OK", 4);
    EXPECT_TRUE(core.PrDocumentProperties(printer.Name().c_str()));
    EXPECT_EQ(0, script.Prompts());
    EXPECT_EQ(before, StoredCopies(printer.Name()));
}

}  // namespace
}  // namespace apitest
