/*
 * Installs the sample driver and one test printer for a whole suite, and for each test loads the
 * English resource library as data and lends it to the module. UseModel builds a status context
 * from the installed profile and sets it; TearDown puts a default one back. The printer and its
 * name are static, so the tests of a suite share one queue and what a test changes on it stays for
 * the next.
 */
#include "SampleDriverPrinter.h"
#include "ModuleState.h"
#include "StatusContext.h"

std::wstring SampleDriverPrinter::s_printer = L"KLV Status Model Printer";
std::unique_ptr<klvprinters::ScopedTestPrinter> SampleDriverPrinter::s_scoped;

void SampleDriverPrinter::SetUpTestSuite()
{
    ASSERT_TRUE(klvprinters::InstallSampleDriver());
    s_scoped = std::make_unique<klvprinters::ScopedTestPrinter>(s_printer);
    ASSERT_TRUE(s_scoped->Ok());
}

void SampleDriverPrinter::TearDownTestSuite()
{
    s_scoped.reset();
}

std::wstring SampleDriverPrinter::InstallFile(const std::wstring& name)
{
    return klvprinters::SampleInstallDir() + L"\\" + name;
}

void SampleDriverPrinter::SetUp()
{
    // The built package's copy, so that the spooler's copy can be replaced by other installs.
    const std::wstring library = klvprinters::PackageDir() + L"\\KLVSMPL\\klvres_en.dll";
    m_hResources = LoadLibraryExW(library.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, m_hResources);
    LendResourceModules(m_hResources, nullptr);
}

void SampleDriverPrinter::TearDown()
{
    SetStatusContext(StatusContextValues());
    // The module gives up the lent handle before the library is freed, or it would hold a handle
    // to an unloaded library.
    RestoreResourceModules();
    if (m_hResources != nullptr) {
        FreeLibrary(m_hResources);
    }
}

void SampleDriverPrinter::UseModel(const std::wstring& model, int iInkColors, const std::wstring& utility,
                                   BOOL bLocalCommands)
{
    StatusContextValues values;
    values.strPrinter = s_printer.c_str();
    values.strDriver = klvprinters::kSampleDriver;
    values.strPort = L"FILE:";
    values.strModel = model.c_str();
    values.strProfile = InstallFile(L"KLVSMPL.PRF").c_str();
    WCHAR szUtility[MAX_PATH] = {};
    GetPrivateProfileStringW(model.c_str(), L"UTILITY", L"", szUtility, MAX_PATH, values.strProfile);
    values.strUtility = InstallFile(utility.empty() ? szUtility : utility).c_str();
    values.iInkColorNum = iInkColors;
    values.iSetupUtility = GetPrivateProfileIntW(model.c_str(), L"SetupUtility", 0, values.strProfile);
    values.bLocalCommands = bLocalCommands;
    SetStatusContext(values);
}
