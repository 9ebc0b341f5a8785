// Arranges the monitoring keys under ZVLTarget so that a given number of other printers' keys
// come before the watched printer's key in the registry's order, as on a machine with many
// printers. The other keys are named after printers that do not exist; Remove() takes them away.
#pragma once
#include <windows.h>

#include <string>

class MonitoringKeyLayout {
public:
    explicit MonitoringKeyLayout(std::wstring printer) : m_printer(std::move(printer)) {}
    ~MonitoringKeyLayout() { Remove(); }
    MonitoringKeyLayout(const MonitoringKeyLayout&) = delete;
    MonitoringKeyLayout& operator=(const MonitoringKeyLayout&) = delete;

    // Puts `others` keys of other printers before the printer's key (which keeps its values);
    // the number of keys before it afterwards, -1 when the printer has no key.
    int Arrange(int others);
    // Removes the other printers' keys this layout made.
    void Remove();
    // The printer's key path; empty when it has none.
    std::wstring PrinterKey() const;

private:
    std::wstring m_printer;
};
