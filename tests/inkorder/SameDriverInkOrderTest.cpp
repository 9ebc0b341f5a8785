// PrQuorSameDrvs: the calling program (the recorder, calling the export of klvcore.dll) is
// started once more for every printer of the driver, with its exact command line.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <algorithm>

#include "InkOrderFixture.h"
#include "PrinterInfoTestSupport.h"

using namespace inktest;

namespace {

// Checks how often, and with which command line, an export starts its calling program again. A
// recorder stands in as the caller and hands driver, model and mode to the export; the records of
// the programs started are then compared with lines built from the spooler's own printer list.
// CallPrQuorSameDrvs waits for those programs as well, so records are read only after it returns.
// The order of the starts is left open, which is why both sides are sorted before a comparison.
std::wstring Recorder() { return klvtest::TestbedDir() + L"\\klvrecord.exe"; }

// Runs the recorder as the ink-order program that calls PrQuorSameDrvs; its exit code, once
// the programs it started have ended too (their records are complete then).
DWORD CallPrQuorSameDrvs(const std::wstring& driver, const std::wstring& model, const std::wstring& mode) {
    klvtest::StartedProgram caller(L"\"" + Recorder() + L"\" --call-export \"" + klvprinters::SampleInstallDir() +
                                   L"\\klvcore.dll\" \"" + driver + L"\" \"" + model + L"\" \"" + mode + L"\"");
    // A caller that does not end cleanly within 60 seconds yields 0xFFFFFFFF, which no test
    // expects.
    const DWORD dwCode = caller.WaitForCleanEnd(60000).value_or(0xFFFFFFFF);
    EXPECT_TRUE(klvtest::ProgramRecords::WaitForStartsToEnd(L"klvrecord.exe", 15000, caller.Id()));
    return dwCode;
}

// The printers of a driver as the spooler lists them: {name, port}.
std::vector<std::pair<std::wstring, std::wstring>> PrintersOf(const std::wstring& driver) {
    std::vector<std::pair<std::wstring, std::wstring>> printers;
    DWORD needed = 0, count = 0;
    // With no buffer this call only reports the size needed, so its failure is expected and its
    // result ignored.
    EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, nullptr, 0, &needed, &count);
    // Keeps at least one byte, so data() has storage behind it even when no printer needs any.
    std::vector<BYTE> buffer(needed ? needed : 1);
    if (!EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, buffer.data(), needed, &needed,
                       &count))
        return printers;
    // The names in these structures are pointers into the buffer, so they are copied into strings
    // before it goes.
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        // The match is exact, including case; a printer without a driver name is passed over.
        if (info[i].pDriverName && driver == info[i].pDriverName)
            printers.emplace_back(info[i].pPrinterName, info[i].pPortName);
    }
    return printers;
}

std::vector<std::wstring> Lines(const klvtest::ProgramRecords& records, size_t count) {
    std::vector<std::wstring> lines;
    for (const auto& record : records.WaitFor(L"klvrecord.exe", count)) lines.push_back(record.commandLine);
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST_F(InkOrderPrinter, PrQuorSameDrvsStartsOneProgramPerPrinterOfTheDriver) {
    klvprinters::ScopedTestPrinter second(L"KLV Ink Order Second");
    klvprinters::ScopedDriverVariant otherDriver(L"KLV Other Ink Driver", "",
                                                 klvtest::DriverInstallData(L"KLV Other Ink Driver", ""));
    klvprinters::ScopedTestPrinter other(L"KLV Ink Order Other", otherDriver.Name());
    ASSERT_TRUE(second.Ok() && otherDriver.Ok() && other.Ok());

    std::vector<std::wstring> expected;
    // Listed only now, after the three printers exist, so any further printer of the same driver
    // on the machine is expected too.
    for (const auto& [name, port] : PrintersOf(kDriver)) {
        expected.push_back(L"\"" + Recorder() + L"\" /A /T \"MENU\" /P \"" + name + L"\" /O\"" + port + L"\" /D \"" +
                           kDriver + L"\" /M \"" + kModel + L"\"");
    }
    std::sort(expected.begin(), expected.end());
    ASSERT_GE(expected.size(), 2u);
    // Guards the expectation itself: the printer of the other driver must not have slipped into
    // the list.
    for (const auto& line : expected) EXPECT_EQ(line.find(L"KLV Ink Order Other"), std::wstring::npos);

    EXPECT_EQ(CallPrQuorSameDrvs(kDriver, kModel, L"MENU"), 0u);
    EXPECT_EQ(Lines(m_records, expected.size()), expected);
    // Reads once more without a wanted count, so that a surplus start shows.
    EXPECT_EQ(m_records.Read(L"klvrecord.exe").size(), expected.size()) << "exactly one start per printer";
}

// Both calls end with 0, so the exit code cannot tell a refused mode from an accepted one; only
// the empty records can. Lower-case "menu" shows that case counts.
TEST_F(InkOrderPrinter, PrQuorSameDrvsTakesOnlyModeMenu) {
    EXPECT_EQ(CallPrQuorSameDrvs(kDriver, kModel, L"menu"), 0u) << "the export returns 1 whatever happens";
    EXPECT_EQ(CallPrQuorSameDrvs(kDriver, kModel, L"AUTO20"), 0u);
    EXPECT_TRUE(m_records.Read(L"klvrecord.exe").empty());
}

// A driver whose ordering-service library exists asks the program for /ASMRT.
TEST_F(InkOrderPrinter, PrQuorSameDrvsUsesTheOrderingServiceWhenItsLibraryExists) {
    klvprinters::ScopedDriverVariant smartDriver(
        L"KLV Smart Ink Driver", "",
        klvtest::DriverInstallData(L"KLV Smart Ink Driver",
                                   "REGENTER=DRV,\"SMRT_QUORIL\",DRIVERDIR+\"\\KLVSMPL\\klvres_en.dll\"\r\n"));
    klvprinters::ScopedTestPrinter smart(L"KLV Ink Order Smart", smartDriver.Name());
    ASSERT_TRUE(smartDriver.Ok() && smart.Ok());
    EXPECT_EQ(CallPrQuorSameDrvs(L"KLV Smart Ink Driver", L"KSI-200", L"MENU"), 0u);
    // Apart from /ASMRT in place of /A, the line has the same form as for an ordinary driver.
    const std::wstring expected = L"\"" + Recorder() + L"\" /ASMRT /T \"MENU\" /P \"KLV Ink Order Smart\" /O\"" +
                                  klvprinters::PrinterPort(smart.Name()) +
                                  L"\" /D \"KLV Smart Ink Driver\" /M \"KSI-200\"";
    EXPECT_EQ(Lines(m_records, 1), std::vector<std::wstring>{expected});
}

}  // namespace
