// The status window while the status service prints for the printer: the service's file
// mapping exists, so the window's status thread takes the replies and communication states that
// the service leaves in the printer's monitoring key (and sounds are on). The made-up statuses
// of those states, the common messages, and the status sounds with the library they come from.
#include <windows.h>

#include <mmsystem.h>

#include <initializer_list>
#include <mutex>
#include <vector>

#include "KernelObjectName.h"
#include "LanguageSection.h"
#include "MonitorTargetKey.h"
#include "Screenshot.h"
#include "ServiceMapFixture.h"
#include "StatusSound.h"
#include "StatusWindowDefs.h"
#include "StatusWindowFixture.h"

namespace swtest {
namespace {

// The status service of the printer as the window sees it: its mapping, and the reply and
// communication state it writes into the printer's monitoring key.
class ScopedStatusService {
public:
    ScopedStatusService()
        : m_map(PrinterObjectName(L"Z_KSRV_", kPrinter)), m_port(klvprinters::PrinterPort(kPrinter)) {}
    bool Ok() const { return m_map.Ok(); }

    // A new reply of the fields; first waits until the window's thread took the last one.
    bool Reply(const std::string& fields) {
        if (!Taken()) return false;
        const std::string reply = "@BDC ST\r\n" + fields + "\f";
        SetStatusInfoToRegistry(kPrinter, m_port.c_str(), reinterpret_cast<const BYTE*>(reply.data()),
                                static_cast<DWORD>(reply.size()), 0x10000005);
        State(COMSTATUS_NEW_REPLY);
        return true;
    }
    void State(DWORD dwComStatus) { SetComStatus(kPrinter, m_port.c_str(), dwComStatus); }
    // The window's thread marks a reply it took as no longer new.
    bool Taken() const {
        return PumpUntil([&] { return GetComStatus(kPrinter, m_port.c_str()) != COMSTATUS_NEW_REPLY; }, 8000);
    }

private:
    klvtest::ScopedServiceMap m_map;
    std::wstring m_port;
};

struct PlayedSound {
    UINT uId;  // 0: no sound (a purge)
    HMODULE hModule;
    DWORD dwFlags;
};

std::mutex g_soundLock;
std::vector<PlayedSound> g_sounds;

BOOL RecordSound(LPCWSTR pszSound, HMODULE hModule, DWORD dwFlags) {
    std::lock_guard<std::mutex> lock(g_soundLock);
    g_sounds.push_back({static_cast<UINT>(reinterpret_cast<ULONG_PTR>(pszSound)), hModule, dwFlags});
    return TRUE;
}

// The window's sounds go to a recorder for one scope.
class ScopedSoundRecorder {
public:
    ScopedSoundRecorder() {
        std::lock_guard<std::mutex> lock(g_soundLock);
        g_sounds.clear();
        SetSoundPlayer(RecordSound);
    }
    ~ScopedSoundRecorder() { SetSoundPlayer(nullptr); }
    std::vector<PlayedSound> Sounds() const {
        std::lock_guard<std::mutex> lock(g_soundLock);
        return g_sounds;
    }
    size_t Count(UINT uId) const {
        size_t n = 0;
        for (const PlayedSound& sound : Sounds()) n += sound.uId == uId;
        return n;
    }
};

// A value of the profile's language section for one scope (the installed profile is restored
// by the next driver install as well).
class ScopedLanguageValue {
public:
    ScopedLanguageValue(const std::wstring& profile, LPCWSTR lpszKey, LPCWSTR lpszValue)
        : m_profile(profile), m_key(lpszKey) {
        WCHAR szSection[260] = {};
        if (GetLanguageSection(szSection, sizeof szSection, profile.c_str()) >= 0) m_section = szSection;
        if (!m_section.empty()) WritePrivateProfileStringW(m_section.c_str(), lpszKey, lpszValue, profile.c_str());
    }
    ~ScopedLanguageValue() {
        if (!m_section.empty())
            WritePrivateProfileStringW(m_section.c_str(), m_key.c_str(), nullptr, m_profile.c_str());
    }
    bool Ok() const { return !m_section.empty(); }

private:
    std::wstring m_profile, m_key, m_section;
};

UINT SoundId(klvtest::DialogDriver& d, CDetail& detail) {
    UINT uId = 0;
    d.OnUiThread([&] { uId = detail.GetPrinterStatus() ? detail.GetPrinterStatus()->GetSoundId() : 0; });
    return uId;
}

void Suspend(HWND hDlg) { PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0); }

bool HasChildText(HWND hWnd, const std::wstring& text) {
    struct Find {
        const std::wstring* pText;
        bool bFound;
    } find{&text, false};
    EnumChildWindows(
        hWnd,
        [](HWND hChild, LPARAM lParam) -> BOOL {
            auto* pFind = reinterpret_cast<Find*>(lParam);
            pFind->bFound = klvtest::DialogDriver::Text(hChild) == *pFind->pText;
            return !pFind->bFound;
        },
        reinterpret_cast<LPARAM>(&find));
    return find.bFound;
}

TEST_F(StatusWindowTest, ServiceRepliesAndCommunicationStatesGiveTheirStatuses) {
    ScopedStatusService service;
    ASSERT_TRUE(service.Ok());
    service.State(COMSTATUS_NO_NEW_REPLY);
    RunWindow(KLV_DLGTYPE_DETAIL, [&](klvtest::DialogDriver& d, HWND hDlg, CDetail& detail) {
        ASSERT_TRUE(service.Reply(kPaperOut));
        EXPECT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, L"Paper out"));
        struct {
            DWORD dwComStatus;
            int iStatusNo;
        } const kStates[] = {
            {COMSTATUS_NO_CHANNEL, STATUS_NO_CHANNEL},
            {COMSTATUS_ERROR, STATUS_COMM_ERROR},
            {COMSTATUS_OFFLINE, STATUS_OFFLINE},
        };
        for (const auto& state : kStates) {
            service.State(state.dwComStatus);
            EXPECT_TRUE(WaitForStatus(d, detail, state.iStatusNo)) << "ComStatus " << state.dwComStatus;
        }
        klvtest::SaveScreenshot(L"statuswindow_service_offline.png", hDlg);
        // A new reply of the service is shown again.
        ASSERT_TRUE(service.Reply(kReady));
        EXPECT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, L"Ready"));
        Suspend(hDlg);
    });
}

// The watchdog's call while the service prints makes the window ask the service's communication
// state itself. The status thread takes the first reply and then waits a minute, so that only
// the watchdog (a period of 450 ms) acts on the states that follow.
TEST_F(StatusWindowTest, WatchdogCallWhileTheServicePrintsTakesTheServicesState) {
    ScopedStatusService service;
    ASSERT_TRUE(service.Ok());
    service.State(COMSTATUS_NO_NEW_REPLY);
    ASSERT_TRUE(service.Reply(kPaperOut));
    const DetailTimings timings{.dwWatchdogSecondMs = 10, .status = {50, 60000}};
    RunWindow(
        KLV_DLGTYPE_DETAIL,
        [&](klvtest::DialogDriver& d, HWND hDlg, CDetail& detail) {
            ASSERT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, L"Paper out"));
            ASSERT_TRUE(service.Taken());
            // No new reply: searching.
            EXPECT_TRUE(WaitForStatus(d, detail, STATUS_SEARCHING));
            service.State(COMSTATUS_NO_CHANNEL);
            EXPECT_TRUE(WaitForStatus(d, detail, STATUS_NO_CHANNEL));
            service.State(COMSTATUS_OFFLINE);
            EXPECT_TRUE(WaitForStatus(d, detail, STATUS_OFFLINE));
            EXPECT_TRUE(IsWindowVisible(hDlg));
            Suspend(hDlg);
        },
        {}, timings);
}

// The common messages' switches set to 1 below the local machine for one scope.
class ScopedCommonMessages {
public:
    explicit ScopedCommonMessages(std::initializer_list<LPCWSTR> names) {
        const DWORD one = 1;
        for (LPCWSTR name : names) {
            m_ok =
                RegSetKeyValueW(HKEY_LOCAL_MACHINE, kKey, name, REG_DWORD, &one, sizeof one) == ERROR_SUCCESS && m_ok;
        }
    }
    ~ScopedCommonMessages() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, kKey); }
    ScopedCommonMessages(const ScopedCommonMessages&) = delete;
    ScopedCommonMessages& operator=(const ScopedCommonMessages&) = delete;
    bool Ok() const { return m_ok; }

private:
    static constexpr wchar_t kKey[] = L"Software\\Zorva\\KLV3\\KLVCommon";
    bool m_ok = true;
};

TEST_F(StatusWindowTest, CommonMessagesAreShownOnceAtTheFirstFailedCommunication) {
    ScopedCommonMessages messages({L"RST_FREPLACE", L"ERR_OTHERS"});
    ASSERT_TRUE(messages.Ok());
    ScopedStatusService service;
    ASSERT_TRUE(service.Ok());
    service.State(COMSTATUS_NO_NEW_REPLY);
    RunWindow(KLV_DLGTYPE_DETAIL, [&](klvtest::DialogDriver& d, HWND hDlg, CDetail& detail) {
        // The service reports failures from now on: one verdict each second.
        service.State(COMSTATUS_FAILURE);
        for (UINT uText : {IDS_RST_FREPLACE, IDS_ERR_OTHERS}) {
            HWND hBox = d.WaitForDialog(L"KLV Status Monitor", 8000);
            ASSERT_NE(nullptr, hBox) << uText;
            CWStr strText;
            strText.LoadString(uText);
            EXPECT_TRUE(HasChildText(hBox, static_cast<LPCWSTR>(strText))) << uText;
            klvtest::DialogDriver::PressButton(hBox, IDOK);
            EXPECT_TRUE(PumpUntil([&] { return !IsWindow(hBox); }));
        }
        EXPECT_TRUE(WaitForStatus(d, detail, STATUS_COMM_FAILURE));
        // Further failures show no message.
        EXPECT_EQ(nullptr, d.WaitForDialog(L"KLV Status Monitor", 3000));
        Suspend(hDlg);
    });
}

TEST_F(StatusWindowTest, StatusSoundPlaysOncePerNewStatusFromTheResourceLibrary) {
    ScopedSoundRecorder recorder;
    ScopedStatusService service;
    ASSERT_TRUE(service.Ok());
    service.State(COMSTATUS_NO_NEW_REPLY);
    UINT uPaperOutSound = 0;
    HMODULE hSoundModule = nullptr;
    RunWindow(KLV_DLGTYPE_DETAIL, [&](klvtest::DialogDriver& d, HWND hDlg, CDetail& detail) {
        ASSERT_TRUE(service.Reply(kPaperOut));
        ASSERT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, L"Paper out"));
        d.OnUiThread([&] { hSoundModule = detail.GetSoundModule() ? detail.GetSoundModule()->GetModule() : nullptr; });
        uPaperOutSound = SoundId(d, detail);
        // The same status again, then another one and the first again.
        ASSERT_TRUE(service.Reply(kPaperOut));
        ASSERT_TRUE(service.Reply(kReady));
        ASSERT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, L"Ready"));
        ASSERT_TRUE(service.Reply(kPaperOut));
        ASSERT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, L"Paper out"));
        Suspend(hDlg);
    });
    EXPECT_EQ(m_resource.Get(), hSoundModule);
    ASSERT_NE(0u, uPaperOutSound);
    EXPECT_EQ(2u, recorder.Count(uPaperOutSound));
    const std::vector<PlayedSound> sounds = recorder.Sounds();
    ASSERT_FALSE(sounds.empty());
    for (const PlayedSound& sound : sounds) {
        if (sound.uId == 0) continue;
        EXPECT_EQ(m_resource.Get(), sound.hModule);
        EXPECT_EQ(static_cast<DWORD>(SND_RESOURCE | SND_ASYNC | SND_NODEFAULT | SND_NOWAIT), sound.dwFlags);
    }
    // The window's end stops the sound its last play started.
    EXPECT_EQ(0u, sounds.back().uId);
    EXPECT_EQ(static_cast<DWORD>(SND_PURGE), sounds.back().dwFlags);
    // The resource library is the host's: the window left it loaded.
    EXPECT_NE(nullptr, GetModuleHandleW(InstallFile(L"klvres_en.dll").c_str()));
}

TEST_F(StatusWindowTest, StatusSoundComesFromTheWavresLibraryWhichTheWindowFrees) {
    const std::wstring wavres = InstallFile(L"klvwav.dll");
    ScopedLanguageValue value(InstallFile(L"KLVSMPL.PRF"), L"WAVRES", L"klvwav.dll");
    ASSERT_TRUE(value.Ok());
    ASSERT_EQ(nullptr, GetModuleHandleW(wavres.c_str()));
    ScopedSoundRecorder recorder;
    ScopedStatusService service;
    ASSERT_TRUE(service.Ok());
    service.State(COMSTATUS_NO_NEW_REPLY);
    HMODULE hWavres = nullptr;
    UINT uSound = 0;
    RunWindow(KLV_DLGTYPE_DETAIL, [&](klvtest::DialogDriver& d, HWND hDlg, CDetail& detail) {
        ASSERT_TRUE(service.Reply(kPaperOut));
        ASSERT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, L"Paper out"));
        hWavres = GetModuleHandleW(wavres.c_str());
        uSound = SoundId(d, detail);
        Suspend(hDlg);
    });
    ASSERT_NE(nullptr, hWavres);
    ASSERT_EQ(1u, recorder.Count(uSound));
    for (const PlayedSound& sound : recorder.Sounds()) {
        if (sound.uId == uSound) {
            EXPECT_EQ(hWavres, sound.hModule);
        }
    }
    EXPECT_EQ(nullptr, GetModuleHandleW(wavres.c_str()));
}

}  // namespace
}  // namespace swtest
