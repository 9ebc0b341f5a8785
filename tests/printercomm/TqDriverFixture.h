// Printers whose drivers name a generation and file of the bidirectional library: a driver
// sharing the sample package, with a data file and install data of its own, whose install folder
// ("KLVTQSIM" in the driver folder) holds copies of the printer simulator. Tests using it hold
// the ctest lock "spooler".
#pragma once
#include <string>

#include "PrinterFixture.h"

namespace bindingtest {

struct TqDriverSpec {
    std::string tqapi32;     // the TQAPI32 value; empty: none
    int nVersion = -1;       // the TQAPI_VERSION value; -1: none
    std::string modelId = "KSI-100";
};

// The install folder the drivers name, with the simulator's copies in it.
std::wstring TqInstallDir();

// A driver of the spec and a printer using it, for one scope.
class ScopedTqPrinter {
public:
    ScopedTqPrinter(const std::wstring& printer, const TqDriverSpec& spec);
    ~ScopedTqPrinter();
    ScopedTqPrinter(const ScopedTqPrinter&) = delete;
    ScopedTqPrinter& operator=(const ScopedTqPrinter&) = delete;
    bool Ok() const { return m_ok; }
    const std::wstring& Printer() const { return m_printer; }
    const std::wstring& Driver() const { return m_driver; }

private:
    std::wstring m_printer;
    std::wstring m_driver;
    bool m_ok = false;
};

}  // namespace bindingtest
