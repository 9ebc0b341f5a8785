// The module's state: a fresh state in one call, and the owner of loaded libraries.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "CModuleOwner.h"
#include "DriverRegistrySwitch.h"
#include "ModuleState.h"
#include "TestSupport.h"

namespace {

// A full path, because CModuleOwner refuses relative ones.
std::wstring TestStrings() { return klvtest::TestbedDir() + L"\\klvteststr.dll"; }

// Module values and objects of a layer above the module state, as the status window and the
// binding keep theirs.
struct PartValues {
    int nStatus = 0;
    BOOL bPrompt = FALSE;
};
// constinit demands constant initialization, so the holder is ready before any dynamic initializer
// runs. The values are reached through BuildOnFirstUse.
constinit CModuleValues<PartValues> s_partValues;

// Records its building and tearing down in a list that outlives the module state.
std::vector<int>& PartEvents() {
    static std::vector<int> events;
    return events;
}
// Building appends N and tearing down appends -N, so one list shows both the order and the number
// of events.
template <int N>
struct RecordingPart {
    RecordingPart() { PartEvents().push_back(N); }
    ~RecordingPart() { PartEvents().push_back(-N); }
};
constinit CModuleObject<RecordingPart<1>> s_firstPart;
constinit CModuleObject<RecordingPart<2>> s_secondPart;

TEST(ModuleState, ResetGivesTheStateOfALoad) {
    // The references are taken before the reset to prove that the state is rebuilt at the same
    // addresses and that code holding such references may go on using them.
    CModuleState& state = Module();
    CWStr& printerName = pBaseInfo->PrinterName;
    CurrentDriverKey() = L"software\\Zorva\\KLV3\\Driver\\X";
    pBaseInfo->PrinterName = L"P";
    pModelSettings->LastRealStatusNo = 12;
    pModelSettings->InkColorNum = 6;
    BuildOnFirstUse(s_partValues) = {7, TRUE};
    // The handle of the running program serves as a value other than null, so that the reset has
    // something to clear.
    SetStringModuleHandle(GetModuleHandleW(nullptr));

    ResetModuleState();

    EXPECT_EQ(&Module(), &state) << "references into the state stay valid";
    EXPECT_TRUE(printerName.IsEmpty()) << "the printer information is rebuilt in its place";
    EXPECT_TRUE(CurrentDriverKey().IsEmpty());
    EXPECT_TRUE(pBaseInfo->PrinterName.IsEmpty());
    EXPECT_EQ(pBaseInfo->IsEnablePrnInfo(), -1);
    EXPECT_EQ(pModelSettings->LastRealStatusNo, -1);
    EXPECT_EQ(pModelSettings->InkColorNum, 4);
    EXPECT_EQ(BuildOnFirstUse(s_partValues).nStatus, 0);
    EXPECT_FALSE(BuildOnFirstUse(s_partValues).bPrompt);
    EXPECT_FALSE(IsDriverRegistryEnabled());
    EXPECT_EQ(GetStringModuleHandle(), nullptr);
    // With no string module set, resources come from the module itself.
    EXPECT_EQ(GetResourceModuleHandle(), GetOwnModuleHandle());
}

TEST(ModuleState, PartsAreBuiltOnFirstUseAndTornDownTheLastBuiltFirst) {
    ResetModuleState();
    PartEvents().clear();
    // The second part is used first on purpose: the order follows first use, not declaration.
    RecordingPart<2>* pSecond = BuildOnFirstUse(s_secondPart);
    ASSERT_NE(pSecond, nullptr);
    // Both calls must return the same object, and the list below holds a single 1 for them.
    EXPECT_EQ(BuildOnFirstUse(s_firstPart), BuildOnFirstUse(s_firstPart));
    EXPECT_EQ(BuildOnFirstUse(s_secondPart), pSecond) << "built once";
    EXPECT_EQ((std::vector<int>{2, 1}), PartEvents());

    ResetModuleState();

    // Part 1 was built last and goes first, so a part may rely in its destructor on those built
    // before it.
    EXPECT_EQ((std::vector<int>{2, 1, -1, -2}), PartEvents());
    EXPECT_NE(BuildOnFirstUse(s_firstPart), nullptr) << "a rebuilt state builds its parts again";
    EXPECT_EQ((std::vector<int>{2, 1, -1, -2, 1}), PartEvents());
    // Tears down the part just rebuilt, so that it does not stay alive into the next test.
    ResetModuleState();
}

TEST(ModuleState, TornDownPartsAreNotBuiltAgain) {
    ResetModuleState();
    PartEvents().clear();
    ASSERT_NE(BuildOnFirstUse(s_firstPart), nullptr);
    BuildOnFirstUse(s_partValues).nStatus = 3;

    // Tears down without rebuilding, unlike ResetModuleState. From here on objects come back as
    // null, so callers must check the pointer, while values can still be read.
    Module().TearDownFirstUseObjects();

    EXPECT_EQ(BuildOnFirstUse(s_firstPart), nullptr);
    EXPECT_EQ(BuildOnFirstUse(s_secondPart), nullptr);
    // The second part was never built, so neither 2 nor -2 appears.
    EXPECT_EQ((std::vector<int>{1, -1}), PartEvents());
    EXPECT_EQ(BuildOnFirstUse(s_partValues).nStatus, 0) << "values keep their defaults";
    // Only a reset allows objects to be built again.
    ResetModuleState();
    EXPECT_NE(BuildOnFirstUse(s_secondPart), nullptr);
    ResetModuleState();
}

// Reads the printer information as it ends, as the binding does when it unloads the library.
struct PrinterNameReader {
    // Runs during the teardown of the module state, so pBaseInfo must still be standing then. The
    // name goes to a static string that outlives the reset.
    ~PrinterNameReader() { LastReadPrinterName() = static_cast<LPCWSTR>(pBaseInfo->PrinterName); }
    static std::wstring& LastReadPrinterName() {
        static std::wstring name;
        return name;
    }
};
constinit CModuleObject<PrinterNameReader> s_printerNameReader;

TEST(ModuleState, ObjectsBuiltOnFirstUseEndBeforeThoseOfTheLoad) {
    ResetModuleState();
    pBaseInfo->PrinterName = L"Office";
    ASSERT_NE(BuildOnFirstUse(s_printerNameReader), nullptr);

    ResetModuleState();

    EXPECT_EQ(PrinterNameReader::LastReadPrinterName(), L"Office") << "the printer information still stood";
}

TEST(ModuleOwner, FreesItsLibraryOnceAndMovesIt) {
    {
        // The inner block ends all three owners before the library is looked up again. Two have
        // been moved from and free nothing; the third frees the single load.
        CModuleOwner owner(TestStrings().c_str());
        ASSERT_TRUE(owner.IsLoaded());
        CModuleOwner moved(std::move(owner));
        EXPECT_FALSE(owner.IsLoaded());
        EXPECT_EQ(moved.Get(), GetModuleHandleW(L"klvteststr.dll"));
        CModuleOwner assigned;
        assigned = std::move(moved);
        EXPECT_NE(GetModuleHandleW(L"klvteststr.dll"), nullptr);
    }
    EXPECT_EQ(GetModuleHandleW(L"klvteststr.dll"), nullptr);
    EXPECT_FALSE(CModuleOwner(L"no-such-library.dll").IsLoaded());
    EXPECT_FALSE(CModuleOwner(L".\\klvteststr.dll").IsLoaded()) << "relative paths are refused";
}

TEST(ModuleOwner, LeavesTheLibraryAloneInATerminatingProcess) {
    // From this call on an owner's destructor leaves its library loaded.
    SetProcessTerminating();
    { CModuleOwner owner(TestStrings().c_str()); }
    // The handle is read while the terminating state still holds; the reset then ends that state,
    // so the owner below frees again.
    HMODULE hLeft = GetModuleHandleW(L"klvteststr.dll");
    ResetModuleState();
    EXPECT_NE(hLeft, nullptr);
    // The temporary owner takes over the load left behind and releases it at the end of the
    // statement.
    CModuleOwner{hLeft};  // now freed
    EXPECT_EQ(GetModuleHandleW(L"klvteststr.dll"), nullptr);
}

TEST(ModuleOwner, ProcedureTableIsBoundWholeOrNotAtAll) {
    using PFN_GetTickCount = DWORD(WINAPI*)();
    using PFN_GetVersion = DWORD(WINAPI*)();
    CModuleOwner kernel(L"kernel32.dll");
    ASSERT_TRUE(kernel.IsLoaded());
    PFN_GetTickCount pfnTick = nullptr;
    PFN_GetVersion pfnVersion = nullptr;
    // Each entry pairs a procedure name with the pointer variable to fill.
    EXPECT_TRUE(BindProcTable(kernel.Get(), {{"GetTickCount", pfnTick}, {"GetVersion", pfnVersion}}));
    EXPECT_NE(pfnTick, nullptr);
    EXPECT_EQ(pfnVersion, kernel.Proc<PFN_GetVersion>("GetVersion"));

    FARPROC pfnMissing = nullptr;
    // pfnTick still holds the address from the successful call, so finding it null afterwards
    // proves that it was cleared and not merely left unset.
    EXPECT_FALSE(BindProcTable(kernel.Get(), {{"GetTickCount", pfnTick}, {"NoSuchProcedure", pfnMissing}}));
    EXPECT_EQ(pfnTick, nullptr) << "a missing procedure clears the whole table";
    EXPECT_FALSE(BindProcTable(nullptr, {{"GetTickCount", pfnTick}}));
}

}  // namespace
