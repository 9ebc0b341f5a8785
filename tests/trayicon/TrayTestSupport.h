// Helpers of the tray-program suites: the records of the program stand-ins, a driver whose
// programs are those stand-ins, the logon entry and the running tray programs.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CTrayCmdInfo.h"
#include "MessagePump.h"
#include "PrinterFixture.h"
#include "ProgramRecords.h"
#include "TestSupport.h"

namespace traytest {

// The sample driver's program folder (driver folder + "\KLVSMPL").
std::wstring InstallDir();

// The record of the program's one start (waited for); empty when it did not start in time.
klvtest::ProgramRecord WaitForStart(const klvtest::ProgramRecords& records, const std::wstring& exeName);

// UTF-16 LE bytes of a text, without NUL.
std::vector<BYTE> Utf16(const std::wstring& text);
// UTF-16 LE bytes of a text and its NUL.
std::vector<BYTE> Utf16Z(const std::wstring& text);

// The data of the current user's Run value; "<absent>" when missing.
std::wstring RunValue(const std::wstring& name);
void SetRunValue(const std::wstring& name, const std::wstring& data);
void DeleteRunValue(const std::wstring& name);

// A driver that is the sample driver under another name (its install data, data file, registry
// library and package files), with the given driver definitions replaced: each pair is (value
// name, new REGENTER data or empty to leave the value out); a name "MNU,924" is a value of the
// REGPATH group MNU (the menu items) instead of DRV. Removed with the returned fixture.
std::unique_ptr<klvprinters::ScopedDriverVariant> TrayDriverVariant(
    const std::wstring& driver, const std::vector<std::pair<std::string, std::string>>& definitions = {});

// The switches that start the tray program with a command file that the writer wrote: as the
// logon entry names it (its full path, kept by the program) or as a tray start does (its name
// in the temporary-files folder).
std::wstring CommandFileSwitches(const CTrayCmdInfo& writer, bool bLogon);

// The quoted command-file path after /FU in a command line; empty when none.
std::wstring CommandFileOf(const std::wstring& commandLine);

// The window's icon as the shell holds it, asked from any process: a change that changes
// nothing succeeds only for an icon that the shell shows.
bool IconShown(HWND hWnd);

}  // namespace traytest
