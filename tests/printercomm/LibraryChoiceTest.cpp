// Which file of the bidirectional library is loaded for a printer's driver, and which
// generation the driver uses, read from the driver's install data.
#include "BindingFixture.h"
#include "CCheckBid.h"
#include "CGetPrinterStatus.h"
#include "CTqApi.h"
#include "ModuleState.h"
#include "TqDriverFixture.h"

using namespace bindingtest;

namespace {

// Installs throwaway printers whose driver data names different library files and versions, then
// compares the folder and module in the simulator's log with the expected choice. The shared
// binding learns the printer from the module's printer information, which UsePrinter fills before
// the first CTqApi is made. The generation check and the one-shot read get the names as arguments
// instead. Paths are lowered on both sides, so their case does not matter.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// The folder of the file the simulator's "load" line names, in lower case.
std::string LoadedFolder(const tqsim::ScopedPrinterSimulator& sim) {
    // Takes the latest load, so a caller that loads more than once has to look after each load or
    // clear the log between them.
    auto loads = sim.Calls("load");
    if (loads.empty()) return "(nothing loaded)";
    std::string path = loads.back().Field("path");
    return Lower(path.substr(0, path.find_last_of('\\')));
}

class LibraryChoiceTest : public BindingTest {
protected:
    void SetUp() override { BindingTest::SetUp(); }
    // The printer information names the printer, as after a refill.
    void UsePrinter(const ScopedTqPrinter& printer) {
        // CTqApi is constructed without a printer name, so these fields have to be set before it.
        pBaseInfo->PrinterName = printer.Printer().c_str();
        pBaseInfo->DriverName = printer.Driver().c_str();
        pBaseInfo->ModelID = L"KSI-100";
    }
};

TEST_F(LibraryChoiceTest, BindingLoadsTheDriversFileFromItsInstallFolder) {
    ScopedTqPrinter printer(L"TQ Choice Printer", {"TQAPI3.DLL"});
    ASSERT_TRUE(printer.Ok());
    UsePrinter(printer);
    {
        CTqApi user;
        EXPECT_TRUE(user.IsEnabled());
    }
    EXPECT_EQ(Lower(Narrow(TqInstallDir())), LoadedFolder(sim));
    EXPECT_EQ("TQAPI3.DLL", sim.Calls("TQInitialize").at(0).Field("module"));
}

TEST_F(LibraryChoiceTest, BindingFallsBackToTheDefaultFile) {
    for (const char* tqapi32 : {"", "MISSING.DLL"}) {
        SCOPED_TRACE(tqapi32);
        ScopedTqPrinter printer(L"TQ Fallback Printer", {tqapi32});
        ASSERT_TRUE(printer.Ok());
        UsePrinter(printer);
        // The checks below read the first TQInitialize line with at(0), which would be the
        // previous round's if the log were kept.
        sim.ClearLog();
        {
            CTqApi user;
            EXPECT_TRUE(user.IsEnabled());
        }
        EXPECT_EQ(Lower(Narrow(SimulatorDir())), LoadedFolder(sim));
        EXPECT_EQ("TQAPI.DLL", sim.Calls("TQInitialize").at(0).Field("module"));
    }
}

TEST_F(LibraryChoiceTest, GenerationFromVersionOrFileName) {
    struct Case {
        int nVersion;
        const char* tqapi32;
        int nGeneration;
    };
    // A version from 1 to 4 wins over the file name: version 2 with TQAPI4.DLL gives 2. Version 7
    // is held to 4. With 0 or -1 the file name decides, and its case counts: TQAPI4.DLL gives 4
    // but tqapi4.dll gives 1.
    const Case cases[] = {
        {7, "", 4},           {4, "TQAPI2.DLL", 4},  {3, "", 3},
        {2, "TQAPI4.DLL", 2}, {1, "TQAPI4.DLL", 1},  {-1, "TQAPI3.DLL", 3},
        {0, "TQAPI4.DLL", 4}, {-1, "tqapi4.dll", 1}, {-1, "TQAPI2.DLL", 2},
        {-1, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nVersion) + " " + c.tqapi32);
        ScopedTqPrinter printer(L"TQ Generation Printer", {c.tqapi32, c.nVersion});
        ASSERT_TRUE(printer.Ok());
        EXPECT_EQ(c.nGeneration, CCheckBid(printer.Driver().c_str(), printer.Printer().c_str()).GetGeneration());
        EXPECT_EQ(1, CCheckBid(L"", printer.Printer().c_str()).GetGeneration());
        EXPECT_EQ(1, CCheckBid(printer.Driver().c_str(), L"").GetGeneration());
    }
}

TEST_F(LibraryChoiceTest, OneShotReadLoadsFromTheInstallFolderOnlyForTheFourthGeneration) {
    struct Case {
        int nVersion;
        const char* tqapi32;
        bool bInstallFolder;
    };
    // Here tqapi4.dll with version -1 does count as the fourth generation, although GetGeneration
    // answers 1 for the same data. Version 5 also takes the install folder, while 3 does not even
    // though its driver names a file.
    const Case cases[] = {
        {4, "TQAPI4.DLL", true}, {-1, "tqapi4.dll", true},  {0, "TQAPI4.DLL", true},
        {5, "", true},           {-1, "TQAPI2.DLL", false}, {3, "TQAPI3.DLL", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nVersion) + " " + c.tqapi32);
        ScopedTqPrinter printer(L"TQ OneShot Choice", {c.tqapi32, c.nVersion});
        ASSERT_TRUE(printer.Ok());
        sim.ClearLog();
        CGetPrinterStatus status;
        ASSERT_TRUE(status.LoadTqapi(printer.Printer().c_str()).IsLoaded());
        EXPECT_EQ(Lower(Narrow(c.bInstallFolder ? TqInstallDir() : SimulatorDir())), LoadedFolder(sim));
    }
    EXPECT_EQ(6, CGetPrinterStatus::CheckOSVersion());
}

}  // namespace
