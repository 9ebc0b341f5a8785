// A host whose status window follows a job while the progress library holds the meter's worker
// in a call that never returns by itself: the window's end returns within its bound while the
// call is held, the host frees klvcore.dll, which the worker keeps loaded, and once the call is
// let go the worker ends without a fault and the library leaves the process with every thread
// it started. The host is a probe process (HeldProgressProbe.cpp), so that a fault in it fails
// the test instead of ending the test program.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "HeldProgressProbe.h"
#include "KlvCoreFixture.h"
#include "ProgressTestSupport.h"
#include "TestSupport.h"

namespace apitest {
namespace {

constexpr DWORD kHeldJob = 4711;
// The probe's own deadlines are 30 s a step.
constexpr DWORD kProbeEndMs = 120000;

TEST(HeldProgressHost, EndReturnsWhileTheLibraryHoldsTheWorkerAndTheLibraryLeavesOnceItLetsGo) {
    const ViewedPrinter viewed(L"KLV Api Held Progress");
    ASSERT_TRUE(viewed.Ok());
    const SessionPrinter& printer = viewed.Printer();
    // The job stays listed though the spooler does not know it.
    klvtest::ScopedRegValue keepJobs(HKEY_LOCAL_MACHINE, L"Software\\Zorva\\KLV3\\Debug", L"EnableProgress");
    keepJobs.SetDword(1);
    const progresstest::Simulation jobs("id=" + std::to_string(kHeldJob) + ";doc=Held;steps=1000\n");

    const std::wstring install = klvprinters::SampleInstallDir();
    klvtest::StartedProgram host(L"\"" + klvtest::ExeDir() + L"\\api_heldhost_probe.exe\" \"" + KlvCore::Path() +
                                 L"\" \"" + printer.Name() + L"\" \"" + printer.Driver() + L"\" \"" + printer.Port() +
                                 L"\" " + klvprinters::kSampleModelId + L" \"" + install + L"\\KLVSMPL.PRF\" \"" +
                                 klvprinters::SampleResourceLibrary() + L"\" " + std::to_wstring(kHeldJob) + L" \"" +
                                 jobs.ScriptPath() + L"\" \"" + jobs.LogPath() + L"\"");
    ASSERT_TRUE(host.Started());
    const std::optional<DWORD> result = host.WaitForCleanEnd(kProbeEndMs);
    ASSERT_TRUE(result) << "the host faulted or did not end";
    EXPECT_EQ(static_cast<DWORD>(HeldProbeResult::Done), *result) << "the first step that failed (HeldProgressProbe.h)";
    EXPECT_TRUE(jobs.Has({"Hold TestJob"})) << "the worker never sat in the held call";
}

}  // namespace
}  // namespace apitest
