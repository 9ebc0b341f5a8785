/*
 * Builds simulator scripts as text, publishes them to a file and parses the call log back into
 * records. The builder methods only append lines in memory; nothing reaches the disk until Apply
 * calls WriteTo, which joins the lines through Text. ScopedPrinterSimulator owns the folder that
 * holds both script and log, and points a process-wide environment variable at the script, so
 * sessions that overlap must end in reverse order for the old value to come back. Calls parses the
 * whole log afresh each time.
 */
#include "PrinterSimulatorScript.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace tqsim {
namespace {

// The length -1 makes the count include the terminating NUL, so the string is cut by one at the
// end: "LPT1" gives n = 5 and a result of 4 bytes. Text that cannot be converted gives an empty
// string.
std::string Ansi(const std::wstring& text) {
    int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

// Two digits per byte with a blank between them: the bytes 1 and 160 give "01 A0". The four-byte
// buffer just holds blank, two digits and NUL.
std::string HexText(const ByteString& bytes) {
    std::string out;
    for (uint8_t b : bytes) {
        char hex[4];
        snprintf(hex, sizeof hex, out.empty() ? "%02X" : " %02X", b);
        out += hex;
    }
    return out;
}

// Reverses Escape of the log writer: "a%09b" becomes a, tab, b. A % with fewer than two characters
// after it is kept as it stands.
std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::strtoul(s.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Works for a flat folder: only files directly inside are deleted, and a subfolder would make
// RemoveDirectoryW fail and the result false.
bool RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = fd.cFileName;
            if (name != L"." && name != L"..") DeleteFileW((folder + L"\\" + name).c_str());
        } while (FindNextFileW(h, &fd));
        // The search handle must be closed first, since an open one keeps the folder in use.
        FindClose(h);
    }
    return RemoveDirectoryW(folder.c_str()) != FALSE;
}

}  // namespace

ByteString TextBytes(const std::string& text) { return ByteString(text.begin(), text.end()); }

SimulatedPrinter& SimulatedPrinter::DeviceId(const std::string& id) {
    // Written as hex: device IDs hold every printable character.
    m_lines.push_back("deviceid = " + HexText(TextBytes(id)));
    return *this;
}

SimulatedPrinter& SimulatedPrinter::Channel(uint32_t id, uint16_t mode) {
    char line[64];
    snprintf(line, sizeof line, "channel = 0x%08X 0x%04X", id, mode);
    m_lines.push_back(line);
    return *this;
}

SimulatedPrinter& SimulatedPrinter::Status(const ByteString& reply) {
    m_lines.push_back("status = " + HexText(reply));
    return *this;
}

// The prefix becomes part of the key, left of the equals sign, so one section can hold a reply for
// each of several prefixes.
SimulatedPrinter& SimulatedPrinter::Reply(const ByteString& commandPrefix, const ByteString& reply) {
    m_lines.push_back("reply " + HexText(commandPrefix) + " = " + HexText(reply));
    return *this;
}

SimulatedPrinter& SimulatedPrinter::Snmp(bool answers) {
    m_lines.push_back(answers ? "snmp = on" : "snmp = off");
    return *this;
}

SimulatedPrinter& SimulatedPrinter::SizeAsResult(const std::string& entries) {
    m_lines.push_back("sizeresult = " + entries);
    return *this;
}

SimulatedPrinter& SimulatedPrinter::Rule(const std::string& entry, const std::string& rule) {
    m_lines.push_back(entry + " = " + rule);
    return *this;
}

// The lines follow the heading in the order the builder methods were called, which keeps
// successive status replies in sequence. Kind 1 gives "[printer NAME]", any other kind "[port
// NAME]".
std::string SimulatedPrinter::Text() const {
    std::string text = (m_kind == 1 ? "[printer " : "[port ") + m_name + "]\n";
    for (const std::string& line : m_lines) text += line + "\n";
    return text;
}

PrinterSimulatorScript& PrinterSimulatorScript::Rule(const std::string& entry, const std::string& rule) {
    m_rules.push_back(entry + " = " + rule);
    return *this;
}

// The reference points into m_printers and can dangle once another Printer or Port call makes the
// vector grow, so finish one section before starting the next.
SimulatedPrinter& PrinterSimulatorScript::Printer(const std::wstring& name) {
    m_printers.emplace_back(1, Ansi(name));
    return m_printers.back();
}

SimulatedPrinter& PrinterSimulatorScript::Port(const std::wstring& name) {
    m_printers.emplace_back(0, Ansi(name));
    return m_printers.back();
}

std::string PrinterSimulatorScript::Text() const {
    // A revision line makes every written script differ from the one before it.
    static std::atomic<unsigned> revision{0};
    // The general rules must directly follow the [calls] heading, because the first printer or
    // port heading starts a new section.
    std::string text = "# printer simulator script, revision " + std::to_string(++revision) + "\n[calls]\n";
    for (const std::string& line : m_rules) text += line + "\n";
    for (const SimulatedPrinter& p : m_printers) text += p.Text();
    return text;
}

// Writes a neighbouring ".new" file and then renames it over the script. On a failed or short
// write the existing script stays as it was.
bool PrinterSimulatorScript::WriteTo(const std::wstring& path) const {
    std::string text = Text();
    std::wstring temp = path + L".new";
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    // The file was opened without sharing, so the handle has to be closed before the rename.
    CloseHandle(h);
    if (!ok || written != text.size()) return false;
    return MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

std::string SimCall::Field(const std::string& name) const {
    auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
}

// Base 0 accepts both decimal and the 0x form that AddHex writes: "0x0000001F" gives 31. A missing
// field gives 0, so use Has to tell it from a real zero.
long long SimCall::Number(const std::string& name) const { return std::strtoll(Field(name).c_str(), nullptr, 0); }

std::vector<SimCall> ReadCallLog(const std::wstring& path) {
    std::vector<SimCall> calls;
    // Full sharing lets simulators go on appending to the log, or the log be deleted, while it is
    // read. A log that cannot be opened counts as no calls.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return calls;
    std::string text;
    char buf[4096];
    DWORD read = 0;
    while (ReadFile(h, buf, sizeof buf, &read, nullptr) && read > 0) text.append(buf, read);
    CloseHandle(h);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        SimCall call;
        std::istringstream fields(line);
        std::string field;
        std::getline(fields, call.entry, '\t');
        while (std::getline(fields, field, '\t')) {
            // Splits at the first equals sign, as Escape leaves those in values alone: "data=a=b"
            // gives the field data with the value "a=b". If a name occurs twice, the last value
            // wins.
            size_t eq = field.find('=');
            if (eq != std::string::npos) call.fields[field.substr(0, eq)] = Unescape(field.substr(eq + 1));
        }
        calls.push_back(std::move(call));
    }
    return calls;
}

ScopedPrinterSimulator::ScopedPrinterSimulator() {
    static std::atomic<unsigned> counter{0};
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    wchar_t name[64];
    // Process id, tick count and counter together keep the folders of parallel processes and of
    // several sessions in one process apart.
    _snwprintf(name, 64, L"tqsim_%lx_%lx_%u", GetCurrentProcessId(), GetTickCount(), counter++);
    m_folder = std::wstring(temp) + name;
    CreateDirectoryW(m_folder.c_str(), nullptr);
    m_script = m_folder + L"\\printer.sim";
    wchar_t old[MAX_PATH * 2] = {};
    DWORD n = GetEnvironmentVariableW(L"KLV_TQAPI_SCRIPT", old, static_cast<DWORD>(std::size(old)));
    m_hadVariable = n > 0 && n < std::size(old);
    if (m_hadVariable) m_oldVariable = old;
    SetEnvironmentVariableW(L"KLV_TQAPI_SCRIPT", m_script.c_str());
}

ScopedPrinterSimulator::~ScopedPrinterSimulator() {
    // A null value deletes the variable, which restores the state of a process that had none.
    SetEnvironmentVariableW(L"KLV_TQAPI_SCRIPT", m_hadVariable ? m_oldVariable.c_str() : nullptr);
    RemoveTree(m_folder);
}

bool ScopedPrinterSimulator::Apply(const PrinterSimulatorScript& script) const { return script.WriteTo(m_script); }

std::vector<SimCall> ScopedPrinterSimulator::Calls(const std::string& entry) const {
    std::vector<SimCall> out;
    // The records are moved out of a temporary list parsed for this call, so nothing shared is
    // changed.
    for (SimCall& call : Calls()) {
        if (call.entry == entry) out.push_back(std::move(call));
    }
    return out;
}

// LogLine::Write opens its file with OPEN_ALWAYS, so the next logged call creates the log again.
void ScopedPrinterSimulator::ClearLog() const { DeleteFileW(LogPath().c_str()); }

}  // namespace tqsim
