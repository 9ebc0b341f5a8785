// Printers whose drivers name a generation and file of the bidirectional library: a driver
// sharing the sample package, with a data file and install data of its own, whose install folder
// ("KLVTQSIM" in the driver folder) holds copies of the printer simulator. Tests using it hold
// the ctest lock "spooler".
#pragma once
#include <string>

#include "PrinterFixture.h"

namespace bindingtest {

struct TqDriverSpec {
    std::string tqapi32;  // the TQAPI32 value; empty: none
    int nVersion = -1;    // the TQAPI_VERSION value; -1: none
    std::string modelId = "KSI-100";
};

// The install folder the drivers name, with the simulator's copies in it.
std::wstring TqInstallDir();

// A driver with the given definitions and a printer using it, for one scope.
class ScopedTqPrinter {
public:
    ScopedTqPrinter(const std::wstring& printer, const TqDriverSpec& spec);
    bool Ok() const { return m_bSimulators && m_variant.Ok() && m_printer.Ok(); }
    const std::wstring& Printer() const { return m_printer.Name(); }
    const std::wstring& Driver() const { return m_variant.Name(); }

private:
    bool m_bSimulators;
    klvprinters::ScopedDriverVariant m_variant;
    klvprinters::ScopedTestPrinter m_printer;
};

}  // namespace bindingtest
