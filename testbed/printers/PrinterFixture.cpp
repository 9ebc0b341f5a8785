#include "PrinterFixture.h"

#include <winspool.h>

#include <vector>

namespace klvprinters {
namespace {

constexpr wchar_t kEnvironment[] = L"Windows x64";
// Wine's PostScript driver serves as the driver and configuration file of every test driver.
constexpr wchar_t kDriverFile[] = L"wineps.drv";

std::wstring DirectoryOf(const std::wstring& path) {
    size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring ProgramDir() {
    std::vector<wchar_t> buf(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return {};
        if (n < buf.size()) return DirectoryOf(std::wstring(buf.data(), n));
        buf.resize(buf.size() * 2);
    }
}

bool IsFile(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool EndsWith(const std::wstring& text, const std::wstring& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Copies the regular files of one folder (not the build system's own files).
bool CopyFolderFiles(const std::wstring& from, const std::wstring& to) {
    CreateDirectoryW(to.c_str(), nullptr);
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW((from + L"\\*").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    do {
        std::wstring name = fd.cFileName;
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || EndsWith(name, L".cmake")) continue;
        ok = CopyFileW((from + L"\\" + name).c_str(), (to + L"\\" + name).c_str(), FALSE) && ok;
    } while (FindNextFileW(find, &fd));
    FindClose(find);
    return ok;
}

bool CopyPackage() {
    std::wstring package = PackageDir();
    std::wstring drivers = DriverDirectory();
    if (package.empty() || drivers.empty()) return false;
    if (!IsFile(drivers + L"\\" + kDriverFile)) {
        wchar_t system[MAX_PATH] = {};
        GetSystemDirectoryW(system, MAX_PATH);
        if (!CopyFileW((std::wstring(system) + L"\\" + kDriverFile).c_str(),
                       (drivers + L"\\" + kDriverFile).c_str(), FALSE)) {
            return false;
        }
    }
    return CopyFolderFiles(package, drivers) &&
           CopyFolderFiles(package + L"\\" + kSampleInstallFolder, SampleInstallDir());
}

bool AddDriver(const std::wstring& driverName, const std::wstring& dataFileName, const std::wstring& configFile = L"") {
    std::wstring drivers = DriverDirectory();
    std::wstring driverPath = drivers + L"\\" + kDriverFile;
    std::wstring configPath = configFile.empty() ? driverPath : drivers + L"\\" + configFile;
    std::wstring dataFile = drivers + L"\\" + dataFileName;
    std::wstring helpFile = SampleInstallDir() + L"\\klvsmpl.chm";
    DRIVER_INFO_3W info{};
    info.cVersion = 3;
    info.pName = const_cast<LPWSTR>(driverName.c_str());
    info.pEnvironment = const_cast<LPWSTR>(kEnvironment);
    info.pDriverPath = driverPath.data();
    info.pDataFile = dataFile.data();
    info.pConfigFile = configPath.data();
    info.pHelpFile = helpFile.data();
    info.pDefaultDataType = const_cast<LPWSTR>(L"RAW");
    if (AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info))) return true;
    return GetLastError() == ERROR_PRINTER_DRIVER_ALREADY_INSTALLED;
}

std::wstring PortFor(const std::wstring& printer) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::wstring file;
    for (wchar_t c : printer) file += (iswalnum(c) ? c : L'_');
    return std::wstring(temp) + L"klvport_" + file + L".prn";
}

}  // namespace

std::wstring PackageDir() {
    std::wstring program = ProgramDir();
    for (const std::wstring& candidate : {program + L"\\driver", DirectoryOf(program) + L"\\testbed\\driver"}) {
        if (IsFile(candidate + L"\\" + kSampleDataFile)) return candidate;
    }
    return {};
}

std::wstring DriverDirectory() {
    wchar_t buf[MAX_PATH] = {};
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryW(nullptr, const_cast<LPWSTR>(kEnvironment), 1, reinterpret_cast<LPBYTE>(buf),
                                    sizeof buf, &needed)) {
        return {};
    }
    // The spooler keeps version-3 drivers in the folder "3" below the environment's folder.
    return std::wstring(buf) + L"\\3";
}

std::wstring SampleInstallDir() { return DriverDirectory() + L"\\" + kSampleInstallFolder; }

bool InstallSampleDriver() { return CopyPackage() && AddDriver(kSampleDriver, kSampleDataFile); }

bool InstallDriverVariant(const std::wstring& driverName, const std::wstring& dataFileName,
                          const std::string& dataFileText, const std::wstring& configFile) {
    if (!CopyPackage()) return false;
    HANDLE file = CreateFileW((DriverDirectory() + L"\\" + dataFileName).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, dataFileText.data(), static_cast<DWORD>(dataFileText.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == dataFileText.size() && AddDriver(driverName, dataFileName, configFile);
}

bool RemoveDriver(const std::wstring& driverName) {
    return DeletePrinterDriverW(nullptr, const_cast<LPWSTR>(kEnvironment), const_cast<LPWSTR>(driverName.c_str()));
}

bool AddTestPrinter(const std::wstring& printer, const std::wstring& driver) {
    RemoveTestPrinter(printer);
    std::wstring port = PortFor(printer);
    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<LPWSTR>(printer.c_str());
    info.pPortName = port.data();
    info.pDriverName = const_cast<LPWSTR>(driver.c_str());
    info.pPrintProcessor = const_cast<LPWSTR>(L"winprint");
    info.pDatatype = const_cast<LPWSTR>(L"RAW");
    info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    HANDLE handle = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    if (!handle) return false;
    ClosePrinter(handle);
    return true;
}

bool RemoveTestPrinter(const std::wstring& printer) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE handle = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &handle, &defaults)) return false;
    BOOL ok = DeletePrinter(handle);
    ClosePrinter(handle);
    DeleteFileW(PortFor(printer).c_str());
    return ok;
}

ScopedTestPrinter::ScopedTestPrinter(std::wstring printer, const std::wstring& driver)
    : m_printer(std::move(printer)), m_ok(AddTestPrinter(m_printer, driver)) {}

ScopedTestPrinter::~ScopedTestPrinter() { RemoveTestPrinter(m_printer); }

std::wstring PrinterPort(const std::wstring& printer) {
    HANDLE hPrinter = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &hPrinter, nullptr)) return L"";
    DWORD needed = 0;
    GetPrinterW(hPrinter, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed ? needed : 1);
    std::wstring port;
    if (needed && GetPrinterW(hPrinter, 2, buffer.data(), needed, &needed)) {
        const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
        if (info->pPortName) port = info->pPortName;
    }
    ClosePrinter(hPrinter);
    return port;
}

}  // namespace klvprinters
