// Two host processes that meet a printer without a monitoring key at the same moment: each calls
// PrReleaseRegistry (whose refill makes a missing key) as soon as one event releases both, and
// the printer ends with one key.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CRegistryKey.h"
#include "KlvCoreFixture.h"
#include "MonitorTargetKey.h"
#include "Owners.h"
#include "TestSupport.h"

namespace apitest {
namespace {

constexpr int kMeetRounds = 20;
constexpr DWORD kMeetWaitMs = 60000;

// The subkeys of ZVLTarget whose Name is the printer's (compared without regard to case).
std::vector<std::wstring> KeysNamed(const std::wstring& printer) {
    std::vector<std::wstring> keys;
    const CRegistryKey parent(HKEY_CURRENT_USER, kZvlTargetPath);
    for (DWORD i = 0;; ++i) {
        const CWStr subkey = parent.EnumKey(i);
        if (subkey.IsEmpty()) break;
        const std::wstring path = std::wstring(kZvlTargetPath) + L"\\" + static_cast<LPCWSTR>(subkey);
        const CWStr name = CRegistryKey(HKEY_CURRENT_USER, path.c_str()).QueryString(L"Name");
        if (CompareStringOrdinal(name, -1, printer.c_str(), -1, TRUE) == CSTR_EQUAL) keys.push_back(path);
    }
    return keys;
}

void DeleteKeysNamed(const std::wstring& printer) {
    for (const std::wstring& key : KeysNamed(printer)) RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
}

// One probe process of a round: started at once, it waits for the round's go event.
class MeetProbe {
public:
    MeetProbe(const SessionPrinter& printer, const std::wstring& warmPrinter, const std::wstring& goName,
              const std::wstring& tag)
        : m_readyName(L"KlvKeyMeetReady-" + tag),
          m_ready(CreateEventW(nullptr, TRUE, FALSE, m_readyName.c_str())),
          m_program(L"\"" + klvtest::ExeDir() + L"\\api_keymeet_probe.exe\" \"" + KlvCore::Path() + L"\" \"" +
                    printer.Name() + L"\" \"" + printer.Driver() + L"\" \"" + printer.Port() + L"\" KSI-100 \"" +
                    warmPrinter + L"\" " + goName + L" " + m_readyName) {}
    HANDLE Ready() const { return m_ready.Get(); }
    // The export's result when the probe ran to its end; nullopt when it did not end, or ended
    // without its end mark.
    std::optional<int> Result() {
        const std::optional<DWORD> code = m_program.WaitForCleanEnd(kMeetWaitMs);
        if (!code) return std::nullopt;
        return static_cast<int>(*code) - 100;
    }

private:
    std::wstring m_readyName;
    CScopedHandle m_ready;
    klvtest::StartedProgram m_program;
};

TEST(MonitoringKeyMeet, TwoProcessesMakeOneKeyForANewPrinter) {
    SessionPrinter printer(L"KLV Api Key Meet");
    ASSERT_TRUE(printer.Ok());
    const klvprinters::ScopedTestPrinter warm(L"KLV Api Key Meet Warm", printer.Driver());
    ASSERT_TRUE(warm.Ok());
    for (int round = 0; round < kMeetRounds; ++round) {
        DeleteKeysNamed(printer.Name());
        ASSERT_TRUE(KeysNamed(printer.Name()).empty());
        const std::wstring tag = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(round);
        const std::wstring goName = L"KlvKeyMeetGo-" + tag;
        const CScopedHandle go(CreateEventW(nullptr, TRUE, FALSE, goName.c_str()));
        ASSERT_TRUE(go);
        std::array<std::unique_ptr<MeetProbe>, 2> probes;
        for (size_t i = 0; i < probes.size(); ++i)
            probes[i] = std::make_unique<MeetProbe>(printer, warm.Name(), goName, tag + L"-" + std::to_wstring(i));
        const HANDLE readies[] = {probes[0]->Ready(), probes[1]->Ready()};
        ASSERT_EQ(WaitForMultipleObjects(2, readies, TRUE, kMeetWaitMs), WAIT_OBJECT_0) << "round " << round;
        SetEvent(go.Get());
        for (auto& probe : probes) EXPECT_EQ(probe->Result(), 0) << "round " << round;
        EXPECT_EQ(KeysNamed(printer.Name()).size(), 1u) << "round " << round;
    }
    DeleteKeysNamed(printer.Name());
}

}  // namespace
}  // namespace apitest
