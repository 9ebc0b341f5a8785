/*
 * Gives the status tests an installed sample driver, one printer shared by a suite, and a resource
 * library loaded anew for each test. The printer lives from SetUpTestSuite to TearDownTestSuite.
 * The library is lent to the global module state in SetUp and withdrawn in TearDown, so code under
 * test finds its strings without being handed a module. Tests that need model data call UseModel,
 * which fills the global printer information and then loads the model's settings.
 */
#include "SampleDriverPrinter.h"
#include "ModuleState.h"

std::wstring SampleDriverPrinter::s_printer = L"KLV Status Model Printer";
std::unique_ptr<klvprinters::ScopedTestPrinter> SampleDriverPrinter::s_scoped;

void SampleDriverPrinter::SetUpTestSuite() {
    ASSERT_TRUE(klvprinters::InstallSampleDriver());
    s_scoped = std::make_unique<klvprinters::ScopedTestPrinter>(s_printer);
    ASSERT_TRUE(s_scoped->Ok());
}

void SampleDriverPrinter::TearDownTestSuite() { s_scoped.reset(); }

std::wstring SampleDriverPrinter::InstallFile(const std::wstring& name) {
    return klvprinters::SampleInstallDir() + L"\\" + name;
}

void SampleDriverPrinter::SetUp() {
    // The built package's copy, so that the spooler's copy can be replaced by other installs.
    const std::wstring library = klvprinters::PackageDir() + L"\\KLVSMPL\\klvres_en.dll";
    // Loaded as data: resources can be read, but no code of the library runs.
    m_resources = CModuleOwner(LoadLibraryExW(library.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(m_resources.IsLoaded());
    LendResourceModules(m_resources.Get(), nullptr);
}

void SampleDriverPrinter::TearDown() {
    // The module state still refers to the lent library, so it is reset before the library is
    // freed.
    ResetModuleState();
    m_resources.Free();
}

void SampleDriverPrinter::UseModel(const std::wstring& model, const std::wstring& utility) {
    const std::wstring profile = InstallFile(L"KLVSMPL.PRF");
    WCHAR szUtility[MAX_PATH] = {};
    // The profile's section is named after the model; a missing UTILITY entry leaves an empty
    // string.
    GetPrivateProfileStringW(model.c_str(), L"UTILITY", L"", szUtility, MAX_PATH, profile.c_str());
    pBaseInfo->PrinterName = s_printer.c_str();
    pBaseInfo->DriverName = klvprinters::kSampleDriver;
    pBaseInfo->PortName = L"FILE:";
    pBaseInfo->ModelID = model.c_str();
    pBaseInfo->ProfileName = profile.c_str();
    pBaseInfo->UtilityDllName = InstallFile(utility.empty() ? szUtility : utility).c_str();
    LoadModelSettings(model.c_str(), profile.c_str());
}
