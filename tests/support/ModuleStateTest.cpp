// The module's state: a fresh state in one call, and the owner of loaded libraries.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "CModuleOwner.h"
#include "ModuleState.h"
#include "TestSupport.h"

namespace {

std::wstring TestStrings() { return klvtest::TestbedDir() + L"\\klvteststr.dll"; }

TEST(ModuleState, ResetGivesTheStateOfALoad) {
    CModuleState& state = Module();
    state.CurrentDriverKey = L"software\\Zorva\\KLV3\\Driver\\X";
    pBaseInfo->PrinterName = L"P";
    pModelSettings->LastRealStatusNo = 12;
    pModelSettings->InkColorNum = 6;
    state.pMonitorBuffer = std::make_unique<MonitorBuffer>();
    state.LastStatusNo = 7;
    state.bDoubleSidedPrompt = TRUE;
    SetStringModuleHandle(GetModuleHandleW(nullptr));

    ResetModuleState();

    EXPECT_EQ(&Module(), &state) << "references into the state stay valid";
    EXPECT_EQ(pBaseInfo, &state.BaseInfo);
    EXPECT_TRUE(state.CurrentDriverKey.IsEmpty());
    EXPECT_TRUE(pBaseInfo->PrinterName.IsEmpty());
    EXPECT_EQ(pBaseInfo->IsEnablePrnInfo(), -1);
    EXPECT_EQ(pModelSettings->LastRealStatusNo, -1);
    EXPECT_EQ(pModelSettings->InkColorNum, 4);
    EXPECT_EQ(state.pMonitorBuffer, nullptr);
    EXPECT_EQ(state.CurrentDetail, nullptr);
    EXPECT_EQ(state.LastStatusNo, 0);
    EXPECT_FALSE(state.bDoubleSidedPrompt);
    EXPECT_FALSE(state.bDriverRegistryEnabled);
    EXPECT_EQ(GetStringModuleHandle(), nullptr);
    EXPECT_EQ(GetResourceModuleHandle(), GetOwnModuleHandle());
}

TEST(ModuleOwner, FreesItsLibraryOnceAndMovesIt) {
    {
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
    SetProcessTerminating();
    { CModuleOwner owner(TestStrings().c_str()); }
    HMODULE hLeft = GetModuleHandleW(L"klvteststr.dll");
    ResetModuleState();
    EXPECT_NE(hLeft, nullptr);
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
    EXPECT_TRUE(BindProcTable(kernel.Get(), {{"GetTickCount", pfnTick}, {"GetVersion", pfnVersion}}));
    EXPECT_NE(pfnTick, nullptr);
    EXPECT_EQ(pfnVersion, kernel.Proc<PFN_GetVersion>("GetVersion"));

    FARPROC pfnMissing = nullptr;
    EXPECT_FALSE(BindProcTable(kernel.Get(), {{"GetTickCount", pfnTick}, {"NoSuchProcedure", pfnMissing}}));
    EXPECT_EQ(pfnTick, nullptr) << "a missing procedure clears the whole table";
    EXPECT_FALSE(BindProcTable(nullptr, {{"GetTickCount", pfnTick}}));
}

}  // namespace
