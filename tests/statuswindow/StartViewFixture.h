// The start view tests' shared part: the printer, PrStartView through klvcore.dll as a host
// calls it, the printer simulator's scripts, this program started again as a second host, and
// the fixture with the printer installed.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "KlvCoreFixture.h"
#include "Owners.h"
#include "PrinterFixture.h"
#include "PrinterSimulatorScript.h"
#include "ProgramEnd.h"

namespace startviewtest {

using PFN_PrStartView = int(WINAPI*)(int, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, const BYTE*, UINT);

inline constexpr wchar_t kPrinter[] = L"KLV Start View Printer";

// A file of the sample driver's installation.
std::wstring Install(const wchar_t* name);

// PrStartView for a printer of the driver given.
int StartViewOf(const apitest::KlvCore& core, int iType, const std::wstring& printer, const std::wstring& driver,
                const BYTE* pJob = nullptr, UINT cbJob = 0);
int StartView(const apitest::KlvCore& core, int iType, const BYTE* pJob = nullptr, UINT cbJob = 0);

// The printer reporting the status fields given.
tqsim::PrinterSimulatorScript StatusScript(const char* fields, const wchar_t* lpszPrinter = kPrinter);
tqsim::PrinterSimulatorScript ReadyScript(const wchar_t* lpszPrinter = kPrinter);

// PrStartView with the job record given (none when empty).
int StartViewWithJob(const apitest::KlvCore& core, int iType, const std::vector<BYTE>& job);
// As a second host: PrStartView that tells the first host when it asks for the printer maps' lock
// (StartViewMeetTest.cpp).
int StartViewSignallingTheMapLock(const apitest::KlvCore& core, int iType, const std::vector<BYTE>& job);

// The printer's status windows on the desktop, hidden ones too (a window that hands its request
// over ends before it takes the printer's name into its caption).
std::vector<HWND> StatusWindows();
// The status window of the process given, or null.
HWND FindStatusWindowOf(DWORD dwProcessId);
bool HasEnded(HANDLE hProcess);
uint64_t SlotValue(HWND hWnd);

HWND FindStatusWindow();
uint64_t StatusSlot();

// This program started as a second host with the arguments: its process, or none when it does
// not start.
CScopedHandle StartSecondHost(const std::wstring& arguments);
// The exit code of a second host: 1001 when it does not end in time, or ends without running to
// its end: its wmain ends through klvtest::MarkTheEnd (a crashed one can end with code 0 under Wine).
DWORD EndOfSecondHost(HANDLE hProcess);
// As a second host: "--start-view TYPE [JOB FLAGS] [--hold-hand-over | --signal-map-lock]"
// (StartViewHandOverTest.cpp).
int SecondHostMain(int argc, wchar_t** argv);

class StartViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static klvprinters::ScopedTestPrinter* s_printer;
    tqsim::ScopedPrinterSimulator m_sim;
    apitest::KlvCore m_core;
};

}  // namespace startviewtest
