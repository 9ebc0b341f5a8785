/*
 * Checks the registry keys that hold monitoring settings per printer or port: creating, finding,
 * sweeping and deleting them, filling them from a profile, and reading and writing notification
 * and status values. Two more tests take sound names from a resource module and driver data from
 * the spooler. The tests share the two target trees under HKEY_CURRENT_USER, which the fixture
 * empties around each test, so indexes start again at 0. Results are checked by return code and by
 * reading the registry directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MonitorTargetKey.h"
#include "PrinterFixture.h"
#include "PrinterInfoTestSupport.h"
#include "TestSupport.h"

using namespace klvtest;

namespace {

const std::wstring kZvl = kZvlTargetPath;
const std::wstring kZvn = kZvnTargetPath;

// The index is padded with zeros to 16 digits, so index 1 gives parent\P0000000000000001.
// Backslash, P and digits make 18 characters, which fit the buffer with the terminator.
std::wstring IndexKey(const std::wstring& parent, int index) {
    wchar_t name[32];
    _snwprintf(name, 32, L"\\P%016d", index);
    return parent + name;
}

// A helper that returns a value can't use ASSERT, so a failed add is reported and the test goes
// on. The zeroed buffer then gives an empty path if nothing was written.
std::wstring AddKey(const wchar_t* name, int portFlag) {
    wchar_t path[MAX_PATH] = {};
    EXPECT_EQ(AddTargetPrnKey(name, portFlag, path), 0) << name;
    return path;
}

bool CreateUserKey(const std::wstring& path) { return CRegistryKey(HKEY_CURRENT_USER, path.c_str(), TRUE).IsOpen(); }

// The driver is installed once for the suite, while the trees are cleared for each test. Clearing
// in SetUp as well covers keys left by a run that ended before its TearDown.
class MonitorKeys : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(klvprinters::InstallSampleDriver()); }
    void SetUp() override { ClearTargetKeys(); }
    void TearDown() override { ClearTargetKeys(); }
};

}  // namespace

TEST_F(MonitorKeys, KeysAreNamedByIndexAndFoundByNameInEitherCase) {
    EXPECT_EQ(AddKey(L"Printer Zero", 0), IndexKey(kZvl, 0));
    EXPECT_EQ(AddKey(L"Printer One", 0), IndexKey(kZvl, 1));
    EXPECT_EQ(AddKey(L"Printer Two", 0), IndexKey(kZvl, 2));
    // ReadUserDword answers 0xDEADBEEF for an absent value, so 0 here proves that Setting was
    // really written.
    EXPECT_EQ(ReadUserDword(IndexKey(kZvl, 1), L"Setting"), 0u);
    EXPECT_EQ(ReadUserDword(IndexKey(kZvl, 1), L"Timer"), 10u);

    // A deleted index is reused by the next key.
    ASSERT_EQ(DeleteRegTree(IndexKey(kZvl, 1).c_str()), 0);
    EXPECT_EQ(AddKey(L"Printer Three", 0), IndexKey(kZvl, 1));

    wchar_t path[MAX_PATH] = {};
    EXPECT_EQ(GetTargetPrnKey(L"PRINTER two", 0, path, MAX_PATH), 0);
    EXPECT_EQ(std::wstring(path), IndexKey(kZvl, 2));
    // The results tell two misses apart: 4 when the whole tree for the port flag is missing, 1
    // when the tree exists but holds no such name.
    EXPECT_EQ(GetTargetPrnKey(L"Printer Two", 1, path, MAX_PATH), 4) << "no ZVNTarget key exists yet";
    EXPECT_EQ(GetTargetPrnKey(L"Unknown", 0, path, MAX_PATH), 1);
    EXPECT_EQ(GetTargetPrnKey(L"Printer Two", 0, path, 10), 1) << "a path that does not fit";

    // With a printer name the printer decides; with an empty one, the port under ZVNTarget.
    AddKey(L"USB007", 1);
    int portFlag = -1;
    // 7 is neither TRUE nor FALSE, so a write of either value would show.
    BOOL created = 7;
    EXPECT_EQ(FindOrCreateTargetPrnKey(L"printer zero", L"USB007", L"KSI-100", &portFlag, path, &created), 0);
    EXPECT_EQ(portFlag, 0);
    EXPECT_EQ(created, 7) << "left alone when the key was found";
    EXPECT_EQ(std::wstring(path), IndexKey(kZvl, 0));
    // Each tree counts its own indexes: the port gets index 0 under ZVNTarget although ZVLTarget
    // already holds three keys.
    EXPECT_EQ(FindOrCreateTargetPrnKey(L"", L"usb007", L"KSI-100", &portFlag, path, &created), 0);
    EXPECT_EQ(portFlag, 1);
    EXPECT_EQ(std::wstring(path), IndexKey(kZvn, 0));
}

TEST_F(MonitorKeys, DeleteRegTreeRemovesSubkeysAndReportsOnlyTheirFailure) {
    const std::wstring root = kZvl + L"\\Tree";
    // A has two subkeys and a sibling, so the delete must go down a level and also carry on after
    // a removed key.
    for (const wchar_t* sub : {L"\\A\\A1", L"\\A\\A2", L"\\B"}) ASSERT_TRUE(CreateUserKey(root + sub));
    EXPECT_EQ(DeleteRegTree(root.c_str()), 0);
    EXPECT_FALSE(UserKeyExists(root));
    EXPECT_EQ(DeleteRegTree(root.c_str()), -1) << "a key that does not open";

    // A path with a closing backslash opens the key; its subkeys go, and whatever the final
    // delete of such a name does, the result is 0.
    ASSERT_TRUE(CreateUserKey(root + L"\\A\\A1"));
    EXPECT_EQ(DeleteRegTree((root + L"\\").c_str()), 0);
    EXPECT_FALSE(UserKeyExists(root + L"\\A"));
    // The test leaves open whether root itself survived the call above, so any remainder is
    // removed here and the result is ignored.
    RegDeleteTreeW(HKEY_CURRENT_USER, root.c_str());
}

TEST_F(MonitorKeys, SweepRemovesOnlyKeysOfPrintersThatDoNotExist) {
    klvprinters::ScopedTestPrinter live(L"KLV MK Live");
    ASSERT_TRUE(live.Ok());
    const std::wstring liveKey = AddKey(L"KLV MK Live", 0);
    const std::wstring gone1 = AddKey(L"KLV MK Gone 1", 0);
    // The two stale keys have neighbouring indexes, 1 and 2. Removing a key during an enumeration
    // moves the later ones down, so a sweep that still stepped forward would miss the second.
    const std::wstring gone2 = AddKey(L"KLV MK Gone 2", 0);
    // The spooler refuses this name with another error than "no such printer"
    // (ERROR_UNKNOWN_PORT): it stands for a printer that is only unreachable.
    const std::wstring unreachable = AddKey(L",XcvPort KLV MK Unreachable", 0);
    const std::wstring nameless = AddKey(L"", 0);
    const std::wstring portKey = AddKey(L"USB001", 1);
    const std::wstring portNameless = AddKey(L"", 1);

    // A printer key goes when its name is empty or the spooler knows no such printer; a port key
    // goes only when its name is empty.
    EXPECT_EQ(CleanupTargetPrnKeys(), 0);
    EXPECT_TRUE(UserKeyExists(liveKey));
    EXPECT_FALSE(UserKeyExists(gone1));
    EXPECT_FALSE(UserKeyExists(gone2)) << "two stale keys in a row are both removed";
    EXPECT_TRUE(UserKeyExists(unreachable)) << "an unreachable printer keeps its settings";
    EXPECT_FALSE(UserKeyExists(nameless));
    EXPECT_TRUE(UserKeyExists(portKey)) << "named port keys are kept whatever their port";
    EXPECT_FALSE(UserKeyExists(portNameless));
}

TEST_F(MonitorKeys, CreationCallsTheModelLibraryAndReportsItsFailures) {
    klvprinters::ScopedTestPrinter printer(L"KLV MK Create");
    ASSERT_TRUE(printer.Ok());
    struct Case {
        const wchar_t* model;
        const wchar_t* dll;
        int result;
    } cases[] = {
        {L"KSI-REC", L"klvprnrec.dll", 0}, {L"KSI-NOEXP", L"klvprnnoexp.dll", 5}, {L"KSI-FAIL", L"klvprnfail.dll", 4}};
    for (const Case& c : cases) {
        // Clearing the keys and the recorder in each round makes the path come out at index 0 and
        // the call count belong to this case alone.
        ClearTargetKeys();
        PrnRecorder::Reset();
        ScopedPrnDllModel model(c.model, c.dll);
        int portFlag = -1;
        BOOL created = FALSE;
        wchar_t path[MAX_PATH] = {};
        EXPECT_EQ(FindOrCreateTargetPrnKey(L"KLV MK Create", L"LPT1:", c.model, &portFlag, path, &created), c.result)
            << c.dll;
        // A failed library call leaves created FALSE although the key now exists, as the checks
        // below show. The flag therefore reports complete success, not the presence of the key.
        EXPECT_EQ(created, c.result == 0);
        EXPECT_EQ(std::wstring(path), IndexKey(kZvl, 0));
        // The key was added before the library was called, with its three values.
        EXPECT_EQ(ReadUserString(path, L"Name"), L"KLV MK Create");
        EXPECT_EQ(ReadUserDword(path, L"Timer"), 10u);
        EXPECT_EQ(PrnRecorder::Calls(), c.result == 0 ? 1u : 0u) << c.dll;
    }
    // The last case failed after a Reset, so the recorder holds no field from the earlier
    // successful case.
    EXPECT_EQ(PrnRecorder::Last(L"Printer"), L"<absent>");
    ClearTargetKeys();
    PrnRecorder::Reset();
    ScopedPrnDllModel model(L"KSI-REC", L"klvprnrec.dll");
    wchar_t path[MAX_PATH] = {};
    int portFlag = 0;
    ASSERT_EQ(FindOrCreateTargetPrnKey(L"KLV MK Create", L"LPT9:", L"KSI-REC", &portFlag, path, nullptr), 0);
    EXPECT_EQ(PrnRecorder::Last(L"Printer"), L"KLV MK Create");
    EXPECT_EQ(PrnRecorder::Last(L"Driver"), klvprinters::kSampleDriver);
    EXPECT_EQ(PrnRecorder::Last(L"Port"), L"LPT9:");
    EXPECT_EQ(PrnRecorder::Last(L"Model"), L"KSI-REC");
    // A field that was not recorded would read as <absent>, so this text shows that the library
    // did store DatFile.
    EXPECT_EQ(PrnRecorder::Last(L"DatFile"), L"(null)");
    // Found the second time: nothing is called.
    ASSERT_EQ(FindOrCreateTargetPrnKey(L"KLV MK Create", L"LPT9:", L"KSI-REC", &portFlag, path, nullptr), 0);
    EXPECT_EQ(PrnRecorder::Calls(), 1u);
}

TEST_F(MonitorKeys, DefaultsAndNotificationItemsComeFromTheProfile) {
    ScopedTempDir dir;
    const std::wstring profile = dir.File(L"model.prf");
    // ITEMNUM=4 is used up by 001, 011, 012 and 013. ITEM1 takes no place, or 013 would be left
    // out; 011 takes one although its stored value is kept, or 099 would get in. XITEM012 counts
    // as item 012.
    WriteFileText(profile,
                  "[M1]\r\nSoundNotifyEnable=1\r\nTrayIconEnable=1\r\nTrayIconSelected=2\r\nITEMNUM=4\r\n"
                  "ITEM001=1\r\nITEM1=1\r\nITEM011=0\r\nXITEM012=1\r\nITEM013=5\r\nITEM099=1\r\n"
                  "[M2]\r\nSoundNotifyEnable=1\r\nTrayIconSelected=1\r\n");
    const std::wstring key = AddKey(L"Defaults printer", 0);
    // An existing Notify value is kept.
    ScopedTestKey notify(key + L"\\Notify");
    // The profile gives 0 for this item, so 7 shows any overwrite.
    notify.SetDword(L"011", 7);

    EXPECT_EQ(SetRegDefaultValue(profile.c_str(), L"M1", key.c_str()), 0);
    EXPECT_EQ(ReadUserDword(key, L"SoundNotifyEnable"), 1u);
    EXPECT_EQ(ReadUserDword(key, L"TrayIconEnable"), 1u);
    EXPECT_EQ(ReadUserDword(key, L"TrayIconSelected"), 2u);
    EXPECT_EQ(ReadUserDword(key + L"\\Notify", L"001"), 1u);
    EXPECT_EQ(ReadUserDword(key + L"\\Notify", L"011"), 7u);
    EXPECT_EQ(ReadUserDword(key + L"\\Notify", L"012"), 1u);
    EXPECT_EQ(ReadUserDword(key + L"\\Notify", L"013"), 5u);
    EXPECT_EQ(ReadUserDword(key + L"\\Notify", L"099", 0xAB), 0xABu) << "only ITEMNUM items are taken";

    // Without ITEMNUM: the three values are written, then 4.
    EXPECT_EQ(SetRegDefaultValue(profile.c_str(), L"M2", key.c_str()), 4);
    // M2 has no TrayIconEnable, so the 1 left by M1 is replaced with 0 and not kept.
    EXPECT_EQ(ReadUserDword(key, L"TrayIconEnable"), 0u);
    EXPECT_EQ(ReadUserDword(key, L"TrayIconSelected"), 1u);
    EXPECT_EQ(SetRegDefaultValue(profile.c_str(), L"M1", (kZvl + L"\\P9999999999999999").c_str()), 1);
}

TEST_F(MonitorKeys, NotificationSettingTable) {
    const std::wstring key = AddKey(L"Notify printer", 0);
    ScopedTestKey notify(key + L"\\Notify");
    notify.SetDword(L"012", 1);
    struct Case {
        DWORD sound;
        int status;
        BOOL expectSound, expectPopup;
    } cases[] = {{1, 12, 1, 1}, {0, 12, 0, 1}, {1, 11, 0, 0}};
    for (const Case& c : cases) {
        ScopedRegValue sound(HKEY_CURRENT_USER, key, L"SoundNotifyEnable");
        sound.SetDword(c.sound);
        BOOL fSound = 9, fPopup = 9;
        EXPECT_EQ(GetNotifySetting(L"NOTIFY PRINTER", L"", c.status, &fSound, &fPopup), 0);
        EXPECT_EQ(fSound, c.expectSound) << c.status;
        EXPECT_EQ(fPopup, c.expectPopup) << c.status;
    }
    BOOL fSound = 9, fPopup = 9;
    // An unknown printer is reported as 1, yet both outputs are still set to 0, replacing the 9s.
    EXPECT_EQ(GetNotifySetting(L"Unknown printer", L"", 12, &fSound, &fPopup), 1);
    EXPECT_EQ(fSound, 0);
    EXPECT_EQ(fPopup, 0);
}

TEST_F(MonitorKeys, StatusValuesRoundTripBetweenWriters) {
    EXPECT_EQ(GetComStatus(L"Status printer", L""), 1u) << "missing key";
    EXPECT_EQ(SetStatusInfoToRegistry(L"Status printer", L"", nullptr, 0, 0), 1);
    const std::wstring key = AddKey(L"Status printer", 0);
    EXPECT_EQ(GetComStatus(L"Status printer", L""), 2u) << "absent value";

    // The zero bytes inside the reply would cut it short if it were stored as text; all seven
    // bytes must come back.
    const std::vector<BYTE> reply = {0x40, 0x00, 0xFF, 0x0A, 0x00, 0x7F, 0x80};
    EXPECT_EQ(SetStatusInfoToRegistry(L"STATUS PRINTER", L"ignored", reply.data(), static_cast<DWORD>(reply.size()), 3),
              0);
    // Called between storing the reply and reading it back, so the checks below also prove that it
    // leaves Status and Channel alone.
    SetComStatus(L"Status printer", L"", COMSTATUS_NEW_REPLY);
    std::vector<BYTE> stored(64);
    DWORD type = 0, size = static_cast<DWORD>(stored.size());
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"Status", RRF_RT_ANY, &type, stored.data(), &size),
              ERROR_SUCCESS);
    stored.resize(size);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(stored, reply);
    EXPECT_EQ(ReadUserDword(key, L"Channel"), 3u);
    EXPECT_EQ(GetComStatus(L"Status printer", L""), 1u);
    SetComStatus(L"Status printer", L"", COMSTATUS_OFFLINE);
    EXPECT_EQ(GetComStatus(L"status printer", nullptr), 5u);

    // By port when the printer name is empty.
    AddKey(L"NET:10.0.0.7", 1);
    // A null printer name on writing and an empty one on reading both select the key by port.
    SetComStatus(nullptr, L"NET:10.0.0.7", COMSTATUS_ERROR);
    EXPECT_EQ(GetComStatus(L"", L"net:10.0.0.7"), 4u);
}

TEST_F(MonitorKeys, SoundNamesComeFromTheItemTableAndTheResourceModule) {
    const CModuleOwner strings = LoadInfoStrings();
    ASSERT_TRUE(strings.IsLoaded());
    const HMODULE module = strings.Get();
    int index = 0;
    std::vector<std::pair<int, std::wstring>> items;
    wchar_t name[MAX_PATH];
    int status = -1;
    // The index is a cursor that the function moves on, and it returns to 0 when the items run
    // out, ready for a new pass.
    while (EnumSoundName(module, &index, name, &status) == 0) {
        items.emplace_back(status, name);
        // Ends the loop with a failure if the enumeration never stops.
        ASSERT_LE(items.size(), 6u);
    }
    EXPECT_EQ(index, 0);
    const std::vector<std::pair<int, std::wstring>> expected = {{12, L"Item 1001"}, {11, L"Item 1002"},
                                                                {9, L"Item 1003"},  {501, L"Item 1004"},
                                                                {0, L"Item 1005"},  {0, L"Item 1006"}};
    EXPECT_EQ(items, expected);
    // A negative cursor counts as the end: nothing is returned and the index goes back to 0.
    index = -3;
    EXPECT_EQ(EnumSoundName(module, &index, name, &status), 1);
    EXPECT_EQ(index, 0);
}

TEST_F(MonitorKeys, PrinterDriverAndPortComeFromTheSpooler) {
    klvprinters::ScopedTestPrinter printer(L"KLV MK Spool");
    ASSERT_TRUE(printer.Ok());
    wchar_t driver[MAX_PATH] = L"x", port[MAX_PATH] = L"x";
    ASSERT_TRUE(GetPrinterDriverAndPort(L"KLV MK Spool", driver, port));
    EXPECT_STREQ(driver, klvprinters::kSampleDriver);
    EXPECT_NE(port[0], L'\0');
    // Both buffers still hold the names from the successful call, so the empty strings below prove
    // that a failure clears them.
    EXPECT_FALSE(GetPrinterDriverAndPort(L"KLV MK Nowhere", driver, port));
    EXPECT_EQ(driver[0], L'\0');
    EXPECT_EQ(port[0], L'\0');
    EXPECT_FALSE(GetPrinterDriverAndPort(L"KLV MK Spool", driver, nullptr));
    CWStr model;
    EXPECT_EQ(GetDriverModelID(L"KLV MK Spool", klvprinters::kSampleDriver, model), 1);
    EXPECT_EQ(std::wstring(model), klvprinters::kSampleModelId);
    EXPECT_EQ(GetDriverModelID(L"", klvprinters::kSampleDriver, model), 1);
    EXPECT_EQ(std::wstring(model), klvprinters::kSampleModelId);
}
