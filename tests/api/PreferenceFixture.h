// The preferences tests' shared part: the dialog's control ids, the installed model profile,
// and the fixture that opens the preferences of a printer of the sample driver through
// PrStartPreference with a driver thread working on the dialog.
#pragma once
#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "DialogDriver.h"
#include "KlvCoreFixture.h"

namespace apitest {

inline constexpr int kSound = 202, kSoundIcon = 201, kDefaults = 203, kIconList = 205, kTray = 206, kShared = 208;
inline constexpr int kNotifyList = 200, kInkOrderPopup = 31036, kBanner = 31037, kEnvCheck = 31038;
inline constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

inline std::wstring Profile() { return klvprinters::SampleInstallDir() + L"\\KLVSMPL.PRF"; }

// A value of the installed model profile for one scope.
class ScopedProfileValue {
public:
    ScopedProfileValue(const wchar_t* section, const wchar_t* key, const wchar_t* value)
        : m_section(section), m_key(key) {
        wchar_t old[MAX_PATH] = {};
        m_had = GetPrivateProfileStringW(section, key, L"\x1", old, MAX_PATH, Profile().c_str()) > 0 && old[0] != 1;
        m_old = old;
        WritePrivateProfileStringW(section, key, value, Profile().c_str());
    }
    ~ScopedProfileValue() {
        WritePrivateProfileStringW(m_section.c_str(), m_key.c_str(), m_had ? m_old.c_str() : nullptr,
                                   Profile().c_str());
    }

private:
    std::wstring m_section, m_key, m_old;
    bool m_had = false;
};

inline bool Checked(HWND hDlg, int id) { return IsDlgButtonChecked(hDlg, id) == BST_CHECKED; }

// The preferences of a printer of the sample driver whose tray program is the program recorder.
class PreferenceExport : public ::testing::Test {
protected:
    explicit PreferenceExport(const DriverDefinitions& defs = {.trayProgram = R"(DRIVERDIR+"\KLVSMPL\klvtrayrec.EXE")"})
        : printer(L"KLV Api Preferences", defs) {}
    void SetUp() override {
        ASSERT_TRUE(printer.Ok());
        ASSERT_NE(nullptr, core.PrStartPreference);
    }
    void TearDown() override { RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, printer.Name().c_str()); }

    int Start(const std::wstring& resource = klvprinters::SampleResourceLibrary()) {
        return core.PrStartPreference(printer.Name().c_str(), printer.Driver().c_str(), printer.Port().c_str(),
                                      L"KSI-100", Profile().c_str(), resource.c_str());
    }
    // Opens the preferences with the dialog driven by `drive` (it gets the dialog window).
    int StartDriven(const std::function<void(klvtest::DialogDriver&, HWND)>& drive,
                    const std::wstring& resource = klvprinters::SampleResourceLibrary()) {
        klvtest::DialogDriver driver(30000);
        return driver.Run([&] { return Start(resource); },
                          [&](klvtest::DialogDriver& d) {
                              HWND hDlg =
                                  d.WaitForDialog((L"Monitoring Preferences : " + printer.Name()).c_str(), 15000);
                              ASSERT_NE(nullptr, hDlg);
                              drive(d, hDlg);
                          });
    }
    int StartAndPress(int button) {
        return StartDriven(
            [&](klvtest::DialogDriver&, HWND hDlg) { klvtest::DialogDriver::PressButton(hDlg, button); });
    }
    void SetDword(const wchar_t* name, DWORD value) const {
        RegSetKeyValueW(HKEY_CURRENT_USER, printer.MonitoringKey().c_str(), name, REG_DWORD, &value, sizeof value);
    }
    std::optional<DWORD> Dword(const wchar_t* name, const wchar_t* subkey = nullptr) const {
        return ReadDword(printer.MonitoringKey() + (subkey ? std::wstring(L"\\") + subkey : L""), name);
    }
    // The preferences opened by another process for the same printer: its result.
    int StartFromAnotherProcess() const {
        std::wstring cmd = L"\"" + klvtest::ExeDir() + L"\\api_preference_probe.exe\" \"" + KlvCore::Path() + L"\" \"" +
                           printer.Name() + L"\" \"" + printer.Driver() + L"\" \"" + printer.Port() + L"\" KSI-100 \"" +
                           Profile() + L"\" \"" + klvprinters::SampleResourceLibrary() + L"\"";
        return RunProbe(cmd);
    }

    SessionPrinter printer;
    KlvCore core;
};

}  // namespace apitest
