// Test-side client of the printer simulator: builds a script (printers, channels, device IDs,
// status replies, command replies, per-entry results, delays and faults), hands it to the
// simulator copies loaded in this process (and in the processes it starts), and reads the
// simulator's call log back. The format is described in README.md beside this file.
#pragma once
#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tqsim {

using ByteString = std::vector<uint8_t>;

// Bytes of a text, without the terminating NUL.
ByteString TextBytes(const std::string& text);

// One simulated printer (or port) of a script.
class SimulatedPrinter {
public:
    SimulatedPrinter(int kind, std::string name) : m_kind(kind), m_name(std::move(name)) {}

    SimulatedPrinter& DeviceId(const std::string& id);
    SimulatedPrinter& Channel(uint32_t id, uint16_t mode);
    // Status replies in the order successive reads deliver them; the last one repeats.
    SimulatedPrinter& Status(const ByteString& reply);
    // The reply queued when a command beginning with the prefix is sent (empty prefix: any).
    SimulatedPrinter& Reply(const ByteString& commandPrefix, const ByteString& reply);
    // Whether the print server in front of a network channel answers SNMP requests.
    SimulatedPrinter& Snmp(bool answers);
    // Entry points (blank-separated) whose size query answers the size as its result, not -4.
    SimulatedPrinter& SizeAsResult(const std::string& entries);
    // A rule for one entry point ("TQGetStatus" or "TQGetStatus.read"): see Rule of the script.
    SimulatedPrinter& Rule(const std::string& entry, const std::string& rule);

    std::string Text() const;

private:
    int m_kind;
    std::string m_name;
    std::vector<std::string> m_lines;
};

class PrinterSimulatorScript {
public:
    // A rule for every printer: entry "TQxxx" or "TQxxx.query"/"TQxxx.read" (call without or with
    // a buffer); rule words "result N", "size N", "delay MS", "access", "raise [CODE]", "throw".
    PrinterSimulatorScript& Rule(const std::string& entry, const std::string& rule);
    // A section for a printer name (kind 1) or a port name (kind 0); "*" answers any name.
    SimulatedPrinter& Printer(const std::wstring& name);
    SimulatedPrinter& Port(const std::wstring& name);

    std::string Text() const;
    // Replaces the file in one step, so a simulator never reads half a script.
    bool WriteTo(const std::wstring& path) const;

private:
    std::vector<std::string> m_rules;
    std::vector<SimulatedPrinter> m_printers;
};

// One line of the call log: the entry ("TQOpenChannel", "load", "unload", ...) and its fields
// ("module", "kind", "name", "phase", "handle", "channel", "data", "size", "result", "fault", ...).
struct SimCall {
    std::string entry;
    std::map<std::string, std::string> fields;

    bool Has(const std::string& name) const { return fields.count(name) != 0; }
    std::string Field(const std::string& name) const;
    long long Number(const std::string& name) const;
};

std::vector<SimCall> ReadCallLog(const std::wstring& path);

// A simulator session for this process: a script file in a fresh temporary folder, named by the
// environment variable KLV_TQAPI_SCRIPT (inherited by the processes this one starts). The
// variable is restored and the folder removed at the end.
class ScopedPrinterSimulator {
public:
    ScopedPrinterSimulator();
    ~ScopedPrinterSimulator();
    ScopedPrinterSimulator(const ScopedPrinterSimulator&) = delete;
    ScopedPrinterSimulator& operator=(const ScopedPrinterSimulator&) = delete;

    bool Apply(const PrinterSimulatorScript& script) const;
    std::vector<SimCall> Calls() const { return ReadCallLog(LogPath()); }
    // The calls of one entry point, in order.
    std::vector<SimCall> Calls(const std::string& entry) const;
    void ClearLog() const;
    const std::wstring& ScriptPath() const { return m_script; }
    std::wstring LogPath() const { return m_script + L".log"; }
    const std::wstring& Folder() const { return m_folder; }

private:
    std::wstring m_folder;
    std::wstring m_script;
    bool m_hadVariable = false;
    std::wstring m_oldVariable;
};

}  // namespace tqsim
