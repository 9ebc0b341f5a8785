// The progress meter against printers in the spooler: the library that the driver names,
// jobs the spooler no longer knows, and the spooler questions of the remote form.
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <optional>

#include "CProgressMeter.h"
#include "ImportCounter.h"
#include "PrinterFixture.h"
#include "ProgressTestSupport.h"
#include "ZvmaInterface.h"

using namespace progresstest;

namespace {

constexpr DWORD kSpoolerDeadline = 20000;
const wchar_t kDebugKey[] = L"Software\\Zorva\\KLV3\\Debug";

// The printers of these tests use the sample driver.
void InstallTheDriver() { ASSERT_TRUE(klvprinters::InstallSampleDriver()); }

// A RAW job of this process, kept open in the spooler for the scope.
class ScopedJob {
public:
    explicit ScopedJob(const std::wstring& printer) {
        PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_USE};
        if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &m_hPrinter, &defaults)) return;
        DOC_INFO_1W doc = {const_cast<LPWSTR>(L"Progress test"), nullptr, const_cast<LPWSTR>(L"RAW")};
        m_dwJobId = StartDocPrinterW(m_hPrinter, 1, reinterpret_cast<BYTE*>(&doc));
    }
    ~ScopedJob() {
        End();
        if (m_hPrinter) ClosePrinter(m_hPrinter);
    }
    DWORD Id() const { return m_dwJobId; }
    // Ends the document: the spooler prints the job to the port and forgets it.
    void End() {
        if (m_dwJobId) EndDocPrinter(m_hPrinter);
        m_dwJobId = 0;
    }

private:
    HANDLE m_hPrinter = nullptr;
    DWORD m_dwJobId = 0;
};

}  // namespace

struct ChoiceCase {
    const char* name;
    const char* progressMeterLine;  // null: the sample driver itself
    const wchar_t* chosenLibrary;
    LONG chosenLevel;
    const char* loadedLibrary;
    const char* openLevel;
};

class LibraryChoice : public ::testing::TestWithParam<ChoiceCase> {
public:
    static void SetUpTestSuite() { InstallTheDriver(); }
};

class ProgressSpooler : public ::testing::Test {
public:
    static void SetUpTestSuite() { InstallTheDriver(); }
};

// A meter of a printer in the spooler whose interface cannot be loaded; the jobs the spooler no
// longer knows are dropped.
class ProgressWithoutInterface : public ProgressSpooler {
protected:
    void SetUp() override {
        ASSERT_TRUE(printer.Ok());
        enable.Delete();
        ASSERT_EQ(1, meter.Initialize(printer.Name().c_str(), kPort));
    }

    klvprinters::ScopedTestPrinter printer{L"KLV Progress Unloadable"};
    klvtest::ScopedRegValue enable{HKEY_LOCAL_MACHINE, kDebugKey, L"EnableProgress"};
    StandInLibraries::Hide hidden;
    CProgressMeter meter{kShortPauses};
};

TEST_P(LibraryChoice, DriverNamesTheLibraryAndTheDefaultStandsIn) {
    const ChoiceCase& c = GetParam();
    // A driver with a data file of its own (no install data), or the sample driver.
    std::optional<klvprinters::ScopedDriverVariant> variant;
    if (c.progressMeterLine) {
        const std::string name(c.name);
        variant.emplace(L"KLV Progress Variant " + std::wstring(name.begin(), name.end()),
                        "[User Mode Printer Driver Information]\r\n" + std::string(c.progressMeterLine) + "\r\n");
        ASSERT_TRUE(variant->Ok());
    }
    klvprinters::ScopedTestPrinter printer(L"KLV Progress Choice",
                                           variant ? variant->Name() : klvprinters::kSampleDriver);
    ASSERT_TRUE(printer.Ok());
    // The spooler does not know the scripted job: the debug switch keeps it listed.
    klvtest::ScopedRegValue enable(HKEY_LOCAL_MACHINE, kDebugKey, L"EnableProgress");
    enable.SetDword(1);
    Simulation sim("id=42;doc=Chosen;steps=1\n");
    CProgressMeter meter{kShortPauses};
    ASSERT_EQ(1, meter.Initialize(printer.Name().c_str(), kPort));
    EXPECT_STREQ(c.chosenLibrary, meter.GetProgressLibrary());
    EXPECT_EQ(c.chosenLevel, meter.GetInterfaceLevel());
    ASSERT_TRUE(meter.AddPMJob(42, 0));
    ASSERT_TRUE(PumpUntil([&] { return meter.GetJobCount() == 0; }, kSpoolerDeadline));
    EXPECT_TRUE(sim.Has({"Library", c.loadedLibrary}));
    EXPECT_TRUE(sim.Has({"Open printer=KLV Progress Choice", c.openLevel}));
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, LibraryChoice,
    ::testing::Values(
        ChoiceCase{"InstallData", nullptr, L"zvipgi10.dll", 2, "zvipgi10.dll", "level=2"},
        ChoiceCase{"DataFile", "ProgressMeterI=zvipgi20.dll", L"zvipgi20.dll", 2, "zvipgi20.dll", "level=2"},
        ChoiceCase{"Missing", "ProgressMeterI=zvipgi99.dll", L"zvipgi99.dll", 2, "zvipgi10.dll", "level=1"},
        ChoiceCase{"None", "ModelNameI=KLV Inkjet 100", PROGRESS_DEFAULT_LIBRARY, 1, "zvipgi10.dll", "level=1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgressSpooler, ServiceNameComesFromTheDriver) {
    klvprinters::ScopedTestPrinter printer(L"KLV Progress Service");
    ASSERT_TRUE(printer.Ok());
    CProgressMeter meter{kShortPauses};
    ASSERT_EQ(1, meter.Initialize(printer.Name().c_str(), kPort));
    EXPECT_STREQ(L"KLVSRV1", meter.GetServiceName());
}

TEST_F(ProgressSpooler, JobsTheSpoolerForgotAreDropped) {
    klvprinters::ScopedTestPrinter printer(L"KLV Progress Vanish");
    ASSERT_TRUE(printer.Ok());
    ScopedJob job(printer.Name());
    ASSERT_NE(0u, job.Id());
    Simulation sim("id=" + std::to_string(job.Id()) + ";doc=Real;steps=1\n");
    klvtest::ScopedRegValue enable(HKEY_LOCAL_MACHINE, kDebugKey, L"EnableProgress");
    enable.Delete();
    CProgressMeter meter{kShortPauses};
    ASSERT_EQ(1, meter.Initialize(printer.Name().c_str(), kPort));
    ASSERT_TRUE(meter.AddPMJob(9999, 0));
    ASSERT_TRUE(meter.AddPMJob(job.Id(), 0));
    ASSERT_TRUE(PumpUntil([&] { return meter.GetJobCount() == 0; }, kSpoolerDeadline));
    EXPECT_FALSE(sim.Has({"job=9999"})) << "the forgotten job is never opened";
    EXPECT_TRUE(sim.Has({"Open printer=KLV Progress Vanish", ("job=" + std::to_string(job.Id())).c_str()}));
    EXPECT_TRUE(sim.Has({"EndProgress"}));
}

// Jobs that are not in the spooler, given to a meter whose interface cannot be loaded: the
// worker drops them all, so that the list empties and the window that owns the meter can end.
TEST_F(ProgressWithoutInterface, EveryForgottenJobIsDropped) {
    for (DWORD dwJobId : {9997u, 9998u, 9999u}) ASSERT_TRUE(meter.AddPMJob(dwJobId, 0));
    EXPECT_TRUE(PumpUntil([&] { return meter.GetJobCount() == 0; }, kSpoolerDeadline))
        << meter.GetJobCount() << " jobs left, the first " << meter.GetJobId(0);
    meter.Destroy();
}

// Without the interface a worker looks at the list once and ends, leaving the jobs the spooler
// still has. Each job added later starts a worker that looks again, so that the jobs the spooler
// has forgotten since then leave the list and the window that owns the meter can end.
TEST_F(ProgressWithoutInterface, EachAddedJobLooksAtTheListAgain) {
    ScopedJob a(printer.Name()), b(printer.Name()), c(printer.Name());
    ASSERT_TRUE(a.Id() && b.Id() && c.Id());
    const DWORD dwJobC = c.Id();
    // The first worker is held in its load until all four jobs are listed, and the spooler
    // questions tell when it has taken its look.
    struct LoadTag;
    struct ProbeTag;
    klvtest::ImportCounter<LoadTag, decltype(::LoadLibraryExW)> loads(GetModuleHandleW(nullptr), "kernel32.dll",
                                                                      "LoadLibraryExW");
    klvtest::ImportCounter<ProbeTag, decltype(::GetJobW)> probes(GetModuleHandleW(nullptr), "winspool.drv", "GetJobW");
    ASSERT_TRUE(loads.Ok() && probes.Ok());
    loads.Hold(kSpoolerDeadline);
    ASSERT_TRUE(meter.AddPMJob(9997, 0));
    ASSERT_TRUE(PumpUntil([&] { return loads.Calls() >= 1; }, kSpoolerDeadline));
    for (DWORD dwJobId : {a.Id(), b.Id(), dwJobC}) ASSERT_TRUE(meter.AddPMJob(dwJobId, 0));
    loads.Release();
    // The worker drops the oldest job and looks at the spooler for the three real ones.
    ASSERT_TRUE(PumpUntil([&] { return probes.Calls() >= 3; }, kSpoolerDeadline));
    b.End();

    // The next job's worker drops the oldest job again, and the ended one and itself as unknown.
    ASSERT_TRUE(meter.AddPMJob(9996, 0));
    EXPECT_TRUE(PumpUntil([&] { return meter.GetJobCount() <= 1; }, kSpoolerDeadline))
        << meter.GetJobCount() << " jobs left, the first " << meter.GetJobId(0);
    EXPECT_EQ(dwJobC, meter.GetJobId(0)) << "the job the spooler still has stays";

    c.End();
    ASSERT_TRUE(meter.AddPMJob(9995, 0));
    EXPECT_TRUE(PumpUntil([&] { return meter.GetJobCount() == 0; }, kSpoolerDeadline))
        << meter.GetJobCount() << " jobs left, the first " << meter.GetJobId(0);
    meter.Destroy();
}

TEST_F(ProgressSpooler, DebugSwitchKeepsForgottenJobs) {
    klvprinters::ScopedTestPrinter printer(L"KLV Progress Keep");
    ASSERT_TRUE(printer.Ok());
    Simulation sim("id=9999;doc=Forgotten;steps=1\n");
    klvtest::ScopedRegValue enable(HKEY_LOCAL_MACHINE, kDebugKey, L"EnableProgress");
    enable.SetDword(1);
    CProgressMeter meter{kShortPauses};
    ASSERT_EQ(1, meter.Initialize(printer.Name().c_str(), kPort));
    ASSERT_TRUE(meter.AddPMJob(9999, 0));
    ASSERT_TRUE(PumpUntil([&] { return meter.GetJobCount() == 0; }, kSpoolerDeadline));
    EXPECT_TRUE(sim.Has({"Open printer=KLV Progress Keep", "job=9999"}));
    EXPECT_TRUE(sim.Has({"EndProgress"}));
}

TEST_F(ProgressSpooler, RawJobIsNotAnEmfJob) {
    klvprinters::ScopedTestPrinter printer(L"KLV Progress Raw");
    ASSERT_TRUE(printer.Ok());
    ScopedJob job(printer.Name());
    ASSERT_NE(0u, job.Id());
    EXPECT_FALSE(IsEmfJob(printer.Name().c_str(), job.Id()));
    EXPECT_FALSE(IsEmfJob(printer.Name().c_str(), 9999));
    EXPECT_FALSE(IsEmfJob(L"KLV No Such Printer", job.Id()));
}

TEST_F(ProgressSpooler, ServerDespoolingFollowsThePrinterData) {
    klvprinters::ScopedTestPrinter printer(L"KLV Progress Despool");
    ASSERT_TRUE(printer.Ok());
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ASSERT_TRUE(GetVersionExW(&version));
#pragma GCC diagnostic pop
    if (version.dwMajorVersion < 6) GTEST_SKIP() << "before Windows Vista every server despools";
    EXPECT_FALSE(IsServerDespooling(printer.Name().c_str()));
    HANDLE hPrinter = nullptr;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(printer.Name().c_str()), &hPrinter, &defaults));
    for (DWORD dwSetting : {1u, 0u}) {
        ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
                  SetPrinterDataW(hPrinter, const_cast<LPWSTR>(L"EMFDespoolingSetting"), REG_DWORD,
                                  reinterpret_cast<BYTE*>(&dwSetting), sizeof(dwSetting)));
        EXPECT_EQ(dwSetting ? TRUE : FALSE, IsServerDespooling(printer.Name().c_str())) << dwSetting;
    }
    ClosePrinter(hPrinter);
    EXPECT_FALSE(IsServerDespooling(L"KLV No Such Printer"));
}
