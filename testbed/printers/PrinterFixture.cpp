/*
 * Installs the sample driver package, variants of it and test printers in the local spooler.
 * CopyPackage brings the files into the spooler's driver folder, and AddDriver then registers a
 * driver whose paths point there. ScopedDriverVariant adds data files of its own to that folder,
 * and ScopedTestPrinter adds a printer on a driver already registered, so a printer's scope must
 * lie inside its driver's. The helpers report failure as false or empty text, which the scoped
 * classes keep in m_ok. The spooler's state is shared by the whole machine, and package files stay
 * in the folder after a scope ends.
 */
#include "PrinterFixture.h"

#include <winspool.h>

#include <atomic>
#include <memory>
#include <vector>

#include "CPrinterHandle.h"
#include "CRegistryKey.h"

namespace klvprinters {
namespace {

// The driver folder query, AddDriver and RemoveDriver must name the same environment, or they
// would look at different sets of drivers.
constexpr wchar_t kEnvironment[] = L"Windows x64";
// The printers key of Wine's spooler: its list of printers.
constexpr wchar_t kSpoolerPrintersKey[] = L"System\\CurrentControlSet\\Control\\Print\\Printers";
// Wine's PostScript driver serves as the driver and configuration file of every test driver.
constexpr wchar_t kDriverFile[] = L"wineps.drv";

// "C:\a\b.exe" gives "C:\a"; a path without a backslash gives empty text.
std::wstring DirectoryOf(const std::wstring& path) {
    size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// GetModuleFileNameW fills the buffer and returns its full size when the path is cut, so only n
// below the size proves a whole path; otherwise the buffer doubles, 260 to 520 and so on.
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

// The size test comes first because the subtraction would wrap around for a text shorter than the
// tail.
bool EndsWith(const std::wstring& text, const std::wstring& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The same size and time of last write: a copy made before.
bool IsSameFile(const std::wstring& from, const std::wstring& to) {
    // CopyFileW carries the time of last write over, so an earlier copy compares equal. A missing
    // target fails the second query, and the caller then copies.
    WIN32_FILE_ATTRIBUTE_DATA a, b;
    return GetFileAttributesExW(from.c_str(), GetFileExInfoStandard, &a) &&
           GetFileAttributesExW(to.c_str(), GetFileExInfoStandard, &b) && a.nFileSizeHigh == b.nFileSizeHigh &&
           a.nFileSizeLow == b.nFileSizeLow && CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime) == 0;
}

// Copies the regular files of one folder (not the build system's own files). A file copied
// before is left alone: a library of it may be loaded in this process.
bool CopyFolderFiles(const std::wstring& from, const std::wstring& to) {
    // The result is dropped because the call also fails when the folder exists; if it could not be
    // made, the copies into it fail instead.
    CreateDirectoryW(to.c_str(), nullptr);
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW((from + L"\\*").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    do {
        std::wstring name = fd.cFileName;
        // The directory test also drops "." and "..". Subfolders are not entered, which is why
        // CopyPackage makes a second call for the sample's install folder.
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || EndsWith(name, L".cmake")) continue;
        const std::wstring source = from + L"\\" + name;
        const std::wstring target = to + L"\\" + name;
        // "&& ok" stands last so that the remaining files are still copied after one has failed.
        ok = (IsSameFile(source, target) || CopyFileW(source.c_str(), target.c_str(), FALSE)) && ok;
    } while (FindNextFileW(find, &fd));
    FindClose(find);
    return ok;
}

bool CopyPackage() {
    std::wstring package = PackageDir();
    std::wstring drivers = DriverDirectory();
    if (package.empty() || drivers.empty()) return false;
    // An existing driver file in the folder is kept; only a missing one is fetched from the system
    // folder.
    if (!IsFile(drivers + L"\\" + kDriverFile)) {
        wchar_t system[MAX_PATH] = {};
        GetSystemDirectoryW(system, MAX_PATH);
        if (!CopyFileW((std::wstring(system) + L"\\" + kDriverFile).c_str(), (drivers + L"\\" + kDriverFile).c_str(),
                       FALSE)) {
            return false;
        }
    }
    return CopyFolderFiles(package, drivers) &&
           CopyFolderFiles(package + L"\\" + kSampleInstallFolder, SampleInstallDir());
}

// The files must be in the driver folder before this is called. Without a configFile the driver
// file serves as the configuration file too.
bool AddDriver(const std::wstring& driverName, const std::wstring& dataFileName, const std::wstring& configFile = L"") {
    std::wstring drivers = DriverDirectory();
    std::wstring driverPath = drivers + L"\\" + kDriverFile;
    std::wstring configPath = configFile.empty() ? driverPath : drivers + L"\\" + configFile;
    std::wstring dataFile = drivers + L"\\" + dataFileName;
    std::wstring helpFile = SampleInstallDir() + L"\\klvsmpl.chm";
    DRIVER_INFO_3W info{};
    info.cVersion = 3;
    // The structure only borrows its texts, so the strings above must live until AddPrinterDriverW
    // returns.
    info.pName = const_cast<LPWSTR>(driverName.c_str());
    info.pEnvironment = const_cast<LPWSTR>(kEnvironment);
    info.pDriverPath = driverPath.data();
    info.pDataFile = dataFile.data();
    info.pConfigFile = configPath.data();
    info.pHelpFile = helpFile.data();
    info.pDefaultDataType = const_cast<LPWSTR>(L"RAW");
    if (AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info))) return true;
    // A driver that is already there counts as success, so that installing can be repeated.
    return GetLastError() == ERROR_PRINTER_DRIVER_ALREADY_INSTALLED;
}

bool WriteText(const std::wstring& path, const std::string& text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // The bytes are written without conversion, so the text must carry its own "\r\n" line ends.
    BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == text.size();
}

// A file that cannot be opened reads as empty text, the same as an empty file.
std::string ReadText(const std::wstring& path) {
    std::string text;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return text;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read) text.append(buffer, read);
    CloseHandle(file);
    return text;
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// The search goes on behind the inserted text, so a replacement containing the searched text ends:
// "A" to "AB" turns "A A" into "AB AB". The searched text must not be empty.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The data file with its "SADatI=" line naming the install data file given: the line's value
// is replaced, or the line is added to its section (and the section to the file).
std::string NameInstallData(std::string text, const std::string& installDataName) {
    const std::string key = "SADatI=";
    const std::string line = key + installDataName;
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        // Only a key at the start of a line counts; the same letters inside a longer key or a
        // value are passed over.
        if (at != 0 && text[at - 1] != '\n') continue;
        // The line's own ending is kept: naming N.DAT turns "SADatI=O.DAT\r\nX=1" into
        // "SADatI=N.DAT\r\nX=1".
        const size_t end = text.find_first_of("\r\n", at);
        return text.replace(at, end == std::string::npos ? std::string::npos : end - at, line);
    }
    const std::string section = "[User Mode Printer Driver Information]";
    const size_t header = text.find(section);
    if (header == std::string::npos) return section + "\r\n" + line + "\r\n" + text;
    const size_t next = text.find('\n', header);
    // The section header is the last line and has no line end, so one is added before the new
    // line.
    if (next == std::string::npos) return text + "\r\n" + line + "\r\n";
    return text.insert(next + 1, line + "\r\n");
}

// The sample driver's name is replaced throughout, so whatever the file files under that name
// belongs to the given driver.
std::string PackageText(const wchar_t* fileName, const std::wstring& driverName) {
    return ReplaceAll(ReadText(PackageDir() + L"\\" + fileName), Narrow(kSampleDriver), Narrow(driverName));
}

// The path depends on the printer's name alone, so RemoveTestPrinter finds the file that
// AddTestPrinter named: "KLV A" gives klvport_KLV_A.prn in the temporary folder.
std::wstring PortFor(const std::wstring& printer) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::wstring file;
    for (wchar_t c : printer) file += (iswalnum(c) ? c : L'_');
    return std::wstring(temp) + L"klvport_" + file + L".prn";
}

}  // namespace

// The package lies in "driver" beside the program or in "testbed\driver" below the parent of the
// program's folder. The first candidate that holds the data file wins; empty text means neither
// does.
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
    // The size is given in bytes, not characters, as the spooler counts it.
    if (!GetPrinterDriverDirectoryW(nullptr, const_cast<LPWSTR>(kEnvironment), 1, reinterpret_cast<LPBYTE>(buf),
                                    sizeof buf, &needed)) {
        return {};
    }
    // The spooler keeps version-3 drivers in the folder "3" below the environment's folder.
    return std::wstring(buf) + L"\\3";
}

std::wstring SampleInstallDir() { return DriverDirectory() + L"\\" + kSampleInstallFolder; }

std::wstring SampleResourceLibrary() { return SampleInstallDir() + L"\\klvres_en.dll"; }

// The copy comes first because the driver is registered with paths to the copied files.
bool InstallSampleDriver() { return CopyPackage() && AddDriver(kSampleDriver, kSampleDataFile); }

std::string SampleDataFileText(const std::wstring& driverName) { return PackageText(kSampleDataFile, driverName); }

std::string SampleInstallDataText(const std::wstring& driverName) { return PackageText(L"KLVSMPL.DAT", driverName); }

// Only the registration goes; the driver's files stay in the folder.
bool RemoveDriver(const std::wstring& driverName) {
    return DeletePrinterDriverW(nullptr, const_cast<LPWSTR>(kEnvironment), const_cast<LPWSTR>(driverName.c_str()));
}

bool AddTestPrinter(const std::wstring& printer, const std::wstring& driver) {
    // AddPrinterW refuses a name in use, so a printer left from before is removed first; that
    // there is none is no error.
    RemoveTestPrinter(printer);
    std::wstring port = PortFor(printer);
    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<LPWSTR>(printer.c_str());
    info.pPortName = port.data();
    info.pDriverName = const_cast<LPWSTR>(driver.c_str());
    info.pPrintProcessor = const_cast<LPWSTR>(L"winprint");
    info.pDatatype = const_cast<LPWSTR>(L"RAW");
    info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    // The handle is only needed to learn of success and is closed at return; the printer itself
    // stays. unique_ptr does not call ClosePrinter for null.
    const std::unique_ptr<void, decltype(&ClosePrinter)> added(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)),
                                                               ClosePrinter);
    return added != nullptr;
}

bool RemoveTestPrinter(const std::wstring& printer) {
    BOOL ok = FALSE;
    {
        // The inner scope closes the handle before the port file is deleted, since a printer
        // marked for deletion goes only when its last handle is closed.
        const CPrinterHandle handle(printer.c_str(), PRINTER_ALL_ACCESS);
        if (!handle.IsOpen()) return false;
        ok = DeletePrinter(handle.Get());
    }
    DeleteFileW(PortFor(printer).c_str());
    return ok;
}

ScopedDriverVariant::ScopedDriverVariant(std::wstring driver, std::string dataFileText,
                                         std::optional<std::string> installDataText, const std::wstring& configFile)
    : m_driver(std::move(driver)) {
    // Names of their own in every process and scope: a reader that keeps what it read of a
    // file never sees an earlier variant's text.
    static std::atomic<unsigned> counter{0};
    // Process 1234 gets KLVV1234_0.INI for its first variant and KLVV1234_1.INI for the second.
    const std::wstring stem = L"KLVV" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(counter++);
    if (!CopyPackage()) return;
    const std::wstring folder = DriverDirectory() + L"\\";
    if (installDataText) {
        m_installData = folder + stem + L".DAT";
        if (!WriteText(m_installData, *installDataText)) return;
        // The data file must name this variant's install data, or it would still point to the one
        // its text came with.
        dataFileText = NameInstallData(std::move(dataFileText), Narrow(stem) + ".DAT");
    }
    m_dataFile = folder + stem + L".INI";
    // The data file is written before the driver that refers to it is registered. AddDriver puts
    // the folder in front itself, so it gets the bare name.
    m_ok = WriteText(m_dataFile, dataFileText) && AddDriver(m_driver, stem + L".INI", configFile);
}

ScopedDriverVariant::~ScopedDriverVariant() {
    // This runs even if the constructor stopped early. The spooler does not delete a driver that a
    // printer still uses, so such printers must be gone by now.
    RemoveDriver(m_driver);
    DeleteFileW(m_dataFile.c_str());
    if (!m_installData.empty()) DeleteFileW(m_installData.c_str());
}

ScopedTestPrinter::ScopedTestPrinter(std::wstring printer, const std::wstring& driver)
    : m_printer(std::move(printer)), m_ok(AddTestPrinter(m_printer, driver)) {
    // The port is read back from the spooler, so it shows what the printer really has; it stays
    // empty when adding failed.
    if (m_ok) m_port = PrinterPort(m_printer);
}

ScopedTestPrinter::~ScopedTestPrinter() { RemoveTestPrinter(m_printer); }

// A registry key's name cannot hold a backslash, so commas take their place: server S and printer
// P give the name "\\S\P" and the key ",,S,P".
ScopedOfflineConnection::ScopedOfflineConnection(const std::wstring& server, const std::wstring& printer)
    : m_name(L"\\\\" + server + L"\\" + printer),
      m_key(std::wstring(kSpoolerPrintersKey) + L"\\,," + server + L"," + printer) {
    CRegistryKey key(HKEY_LOCAL_MACHINE, m_key.c_str(), TRUE, KEY_ALL_ACCESS);
    m_ok = key.IsOpen() && key.SetString(L"Name", m_name.c_str()) &&
           key.SetDWORD(L"Attributes", PRINTER_ATTRIBUTE_NETWORK);
}

void ScopedOfflineConnection::Forget() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, m_key.c_str()); }

std::wstring PrinterPort(const std::wstring& printer) {
    const CPrinterHandle handle(printer.c_str());
    std::vector<BYTE> buffer;
    // The structure and its texts lie inside the buffer, so the port is copied into the returned
    // string before the buffer goes.
    if (!handle.IsOpen() || !ReadPrinterInfo2(handle.Get(), buffer)) return L"";
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    return info->pPortName ? info->pPortName : L"";
}

bool SetWorkOffline(const std::wstring& printer, bool bOffline) {
    // Changing the printer through SetPrinterW needs more than the default access that PrinterPort
    // reads with.
    const CPrinterHandle handle(printer.c_str(), PRINTER_ALL_ACCESS);
    std::vector<BYTE> buffer;
    if (!handle.IsOpen() || !ReadPrinterInfo2(handle.Get(), buffer)) return false;
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    // Only the offline bit changes; the other attributes go back as they were read, since
    // SetPrinterW at level 2 sets them together.
    info->Attributes = bOffline ? (info->Attributes | PRINTER_ATTRIBUTE_WORK_OFFLINE)
                                : (info->Attributes & ~PRINTER_ATTRIBUTE_WORK_OFFLINE);
    // A null descriptor tells SetPrinterW to leave the printer's security as it is.
    info->pSecurityDescriptor = nullptr;
    return SetPrinterW(handle.Get(), 2, buffer.data(), 0) != FALSE;
}

}  // namespace klvprinters
