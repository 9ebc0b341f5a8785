// What the status window opens for the user: the support address (a key file or a web page,
// with the question and the failure message), the service-call message of command 91, and the
// buy-ink links with their captions, against the program recorder as browser and program.
#include <string>
#include <vector>

#include "CBaseInfo.h"
#include "CRegistryKey.h"
#include "DriverRegistrySwitch.h"
#include "ModuleState.h"
#include "ProgramRecords.h"
#include "Screenshot.h"
#include "StatusWindowDefs.h"
#include "StatusWindowFixture.h"

namespace swtest {
namespace {

using klvtest::DialogDriver;

const std::wstring kDriverKey = std::wstring(L"software\\Zorva\\") + klvprinters::kSampleDriver;
constexpr wchar_t kSupportUrl[] = L"https://support.zorva.example/ksi-100?lang=en";

// A value of the model's profile section for one test.
class ScopedModelValue {
public:
    ScopedModelValue(std::wstring profile, LPCWSTR lpszKey, LPCWSTR lpszValue)
        : m_profile(std::move(profile)), m_key(lpszKey) {
        WritePrivateProfileStringW(klvprinters::kSampleModelId, lpszKey, lpszValue, m_profile.c_str());
    }
    ~ScopedModelValue() {
        WritePrivateProfileStringW(klvprinters::kSampleModelId, m_key.c_str(), nullptr, m_profile.c_str());
    }

private:
    std::wstring m_profile, m_key;
};

// Sets a text value in a subkey of a test key (created).
void SetText(const klvtest::ScopedTestKey& key, const std::wstring& subKey, LPCWSTR lpszName,
             const std::wstring& text) {
    CRegistryKey sub(HKEY_LOCAL_MACHINE, (key.Path() + L"\\" + subKey).c_str(), TRUE, KEY_ALL_ACCESS);
    ASSERT_TRUE(sub.IsOpen());
    sub.SetString(lpszName, text.c_str());
}

// The message box of the status window with the caption, answered with the button; its text.
// (No picture: under Wine the windows the status window owns stay black on the X display.)
std::wstring AnswerBox(DialogDriver& d, LPCWSTR lpszCaption, int iButton) {
    HWND hBox = d.WaitForDialog(lpszCaption, 8000);
    if (!hBox) return L"(no box)";
    const std::wstring text = DialogDriver::ItemText(hBox, 0xFFFF);
    DialogDriver::PressButton(hBox, iButton);
    PumpUntil([&] { return !IsWindow(hBox); }, 5000);
    return text;
}

// The program recorder is the browser for every test.
class StatusWindowLinksTest : public StatusWindowTest {
protected:
    static std::wstring Profile() { return static_cast<LPCWSTR>(pBaseInfo->ProfileName); }

    klvtest::UrlRecorder m_browser;
};

struct SupportCase {
    const char* name;
    const wchar_t* keyFile;  // KeyFile of the Fixora key's subkey "E" (null: none); "*" the recorder
    const wchar_t* webSub;   // the TS_URL key's subkey holding TSupportURL (null: none)
    const wchar_t* webUrl;
    bool bAsk;               // the model's SupportDialog = 1
    int iAnswer;             // to the question when asked
    int iKind;               // the support kind the window found
    bool bOpens;             // the address or program is started
    const wchar_t* failure;  // the failure message (null: none)
};

TEST_F(StatusWindowLinksTest, SupportButtonOpensTheKeyFileOrTheWebAddress) {
    const std::wstring recorder = klvtest::UrlRecorder::Recorder();
    klvtest::ScopedTempDir dir;
    const std::wstring noAssoc = dir.File(L"support.zvkey");  // a file no program opens
    ASSERT_TRUE(klvtest::WriteFileText(noAssoc, "key"));
    const std::wstring failed = L"The support information cannot be opened. Error code:";
    const std::wstring failed3 = failed + L" 3", failed4 = failed + L" 4";
    const SupportCase cases[] = {
        {"web address of a subkey", nullptr, L"US", kSupportUrl, false, 0, 2, true, nullptr},
        {"key file before the web address", L"*", L"E", kSupportUrl, false, 0, 1, true, nullptr},
        {"missing key file: the web address", L"C:\\nowhere\\klv.zvkey", L"E", kSupportUrl, false, 0, 2, true, nullptr},
        {"question answered yes", nullptr, L"E", kSupportUrl, true, IDYES, 2, true, nullptr},
        {"question answered no", nullptr, L"E", kSupportUrl, true, IDNO, 2, false, nullptr},
        {"key file asks nothing", L"*", nullptr, nullptr, true, 0, 1, true, nullptr},
        {"key file that cannot be opened", noAssoc.c_str(), nullptr, nullptr, false, 0, 1, false, failed3.c_str()},
        {"web address that cannot be opened", nullptr, L"E", L"C:\\nowhere\\support.htm", false, 0, 2, false,
         failed4.c_str()},
    };
    for (const SupportCase& c : cases) {
        SCOPED_TRACE(c.name);
        klvtest::ScopedTestKey fixora(kDriverKey + L" Fixora", HKEY_LOCAL_MACHINE);
        klvtest::ScopedTestKey web(kDriverKey + L" TS_URL", HKEY_LOCAL_MACHINE);
        if (c.keyFile) SetText(fixora, L"E", L"KeyFile", std::wstring(c.keyFile) == L"*" ? recorder : c.keyFile);
        if (c.webSub) SetText(web, c.webSub, L"TSupportURL", c.webUrl);
        ScopedModelValue ask(Profile(), L"SupportDialog", c.bAsk ? L"1" : nullptr);
        klvtest::ProgramRecords records;
        RunWindow(KLV_DLGTYPE_DETAIL, [&](DialogDriver& d, HWND hDlg, CDetail& detail) {
            ASSERT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, L"Ready"));
            EXPECT_EQ(c.iKind, detail.GetSupportKind());
            EXPECT_TRUE(IsWindowVisible(GetDlgItem(hDlg, IDC_SUPPORT_BTN)));
            DialogDriver::PressButton(hDlg, IDC_SUPPORT_BTN);
            if (c.bAsk && c.iKind == 2) {
                EXPECT_EQ(L"The support page will be opened on the Internet. Do you want to continue?",
                          AnswerBox(d, L"Support on the Internet", c.iAnswer));
            }
            if (c.failure) {
                EXPECT_EQ(std::wstring(c.failure), AnswerBox(d, L"Support", IDOK));
            }
            d.Flush();
            PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
        });
        if (!c.bOpens) {
            // The window has ended: a start it made has been made, and has its record once it ends.
            EXPECT_TRUE(klvtest::ProgramRecords::WaitForStartsToEnd(L"klvrecord.exe"));
            EXPECT_TRUE(records.Read(L"klvrecord.exe").empty());
            continue;
        }
        const auto started = records.WaitFor(L"klvrecord.exe", 1);
        ASSERT_EQ(1u, started.size());
        if (c.iKind == 2) {
            EXPECT_EQ(L"\"" + recorder + L"\" \"" + kSupportUrl + L"\"", started[0].commandLine);
        } else {
            EXPECT_EQ(L"\"" + recorder + L"\"", started[0].commandLine);
        }
    }
}

TEST_F(StatusWindowLinksTest, ServiceCallErrorShowsThePrintersText) {
    klvtest::ScopedRegValue value(HKEY_CURRENT_USER, L"Software\\Zorva\\KLV3\\KLVData", kPrinter);
    const std::wstring text = L"Service call E-1234: contact the service centre.";
    const struct {
        const char* name;
        std::wstring stored;  // empty: the value is deleted
        bool bShown;
    } cases[] = {
        {"text", text, true},
        {"no value", L"", false},
        {"longer than a path", std::wstring(261, L'x'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored.empty()) {
            value.Delete();
        } else {
            value.SetString(c.stored);
        }
        RunWindow(KLV_DLGTYPE_DETAIL, [&](DialogDriver& d, HWND hDlg, CDetail&) {
            ASSERT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, L"Ready"));
            PostMessageW(hDlg, WM_COMMAND, IDC_SERVICE_CALL_ERROR, 0);
            if (c.bShown) {
                EXPECT_EQ(text, AnswerBox(d, L"Service Call Error!", IDOK));
            } else {
                d.Flush();
                EXPECT_EQ(nullptr, d.WaitForDialog(L"Service Call Error!", 500));
            }
            PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
        });
    }
}

struct LinkCase {
    const char* name;
    bool bRedirected;           // the driver's registry library answers for the local machine
    bool bNativeKey;            // the driver's IO_URL key exists below the local machine
    std::vector<BYTE> caption;  // raw REG_SZ bytes of Custom_BtnWhereToBuy (empty: none)
    bool bLinkOn;
    std::wstring expected;
};

std::vector<BYTE> Bytes(const std::wstring& text, bool bNul = true) {
    const BYTE* p = reinterpret_cast<const BYTE*>(text.c_str());
    return std::vector<BYTE>(p, p + (text.size() + (bNul ? 1 : 0)) * sizeof(wchar_t));
}

TEST_F(StatusWindowLinksTest, BuyInkLinksFollowTheDriversKeyAndTakeItsCaptionAsItStands) {
    const std::wstring longCaption(1200, L'B');
    const LinkCase cases[] = {
        {"through the registry library", true, false, {}, true, L"Order Ink Now"},
        {"no key", false, false, {}, false, L"Buy Ink"},
        {"key without a caption", false, true, {}, true, L"Buy Ink"},
        {"caption with placeholders", false, true, Bytes(L"Buy %s ink at %d%%"), true, L"Buy %s ink at %d%%"},
        {"caption without its NUL", false, true, Bytes(L"Shop", false), true, L"Shop"},
        {"long caption", false, true, Bytes(longCaption), true, longCaption},
        {"empty caption", false, true, Bytes(L""), true, L"Buy Ink"},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.bRedirected) DisableDriverRegistry();
        std::unique_ptr<klvtest::ScopedTestKey> key;
        if (c.bNativeKey) {
            key = std::make_unique<klvtest::ScopedTestKey>(kDriverKey + L" IO_URL", HKEY_LOCAL_MACHINE);
            if (!c.caption.empty())
                key->SetBinary(L"Custom_BtnWhereToBuy", c.caption.data(), static_cast<DWORD>(c.caption.size()), REG_SZ);
        }
        RunWindow(KLV_DLGTYPE_DETAIL, [&](DialogDriver& d, HWND hDlg, CDetail& detail) {
            ASSERT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, L"Ready"));
            d.OnUiThread([&] {
                CDialogView& view = detail.GetView();
                EXPECT_EQ(c.bLinkOn, view.m_Buttons.m_bLinkOn != FALSE);
                EXPECT_EQ(c.bLinkOn, view.m_Progress.m_bLinkOn != FALSE);
                EXPECT_EQ(c.expected, static_cast<LPCWSTR>(view.m_Buttons.LinkText()));
                EXPECT_EQ(c.expected, static_cast<LPCWSTR>(view.m_Progress.LinkText()));
            });
            EXPECT_EQ(c.bLinkOn, IsWindowVisible(GetDlgItem(hDlg, IDC_BUYINK_LINK)) != FALSE);
            if (std::string(c.name) == "caption with placeholders")
                klvtest::SaveScreenshot(L"statuswindow_buyink_link.png", hDlg);
            PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
        });
    }
}

TEST_F(StatusWindowLinksTest, BuyInkLinksOpenTheShopWithTheInkLevelsAfterTheQuestion) {
    DisableDriverRegistry();
    klvtest::ScopedTestKey key(kDriverKey + L" IO_URL", HKEY_LOCAL_MACHINE);
    key.SetString(L"INK_OrderURL", L"https://shop.zorva.example/ink/KSI-100");
    klvtest::ProgramRecords records;
    RunWindow(KLV_DLGTYPE_DETAIL, [&](DialogDriver& d, HWND hDlg, CDetail&) {
        ASSERT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, L"Ready"));
        for (int iLink : {IDC_BUYINK_LINK, IDC_PRN_BUYINK}) {
            PostMessageW(hDlg, WM_COMMAND, iLink, 0);
            AnswerBox(d, L"Online Ink Purchase Utility", iLink == IDC_BUYINK_LINK ? IDOK : IDCANCEL);
        }
        d.Flush();
        PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    });
    // The shop's address, then the ink-status address with the levels of the ready status.
    const auto opened = klvtest::UrlRecorder::Opened(records, 1);
    ASSERT_EQ(1u, opened.size());
    EXPECT_EQ(
        L"https://shop.zorva.example/redirect?to=https://shop.zorva.example/ink/KSI-100"
        L"https://www.zorva.example/go?model=KSI100&nation=244&to="
        L"https://www.zorva.example/inkstatus?count=6&levels=80,70,60,40,NA,NA",
        opened[0]);
    // The cancelled question opened nothing: every start the window made has its record.
    EXPECT_TRUE(klvtest::ProgramRecords::WaitForStartsToEnd(L"klvrecord.exe"));
    EXPECT_EQ(1u, records.Read(L"klvrecord.exe").size());
}

}  // namespace
}  // namespace swtest
