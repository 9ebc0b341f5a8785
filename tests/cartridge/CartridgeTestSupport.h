// Shared by the cartridge tests: replies of a printer with six cartridge chips ("ii" replies,
// binary status replies of six inks with logo result and RC flags) and the simulator script
// of such a printer, local or behind a print server.
#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "CDrakCheckDlg.h"
#include "CModuleOwner.h"
#include "MakerLogoTexts.h"
#include "PrinterSimulatorScript.h"
#include "ReplyBytes.h"

namespace cartridgetest {

using statustest::Bytes;

// Short pauses of the checks' threads, so that tests do not wait out real seconds.
inline DrakCheckPauses ShortPauses() { return DrakCheckPauses{10, 10, {50, 50}, {50, 50, 50}}; }

// The slot the "ii" command of ink position i (0 to 5) addresses.
inline constexpr BYTE kInkInfoSlot[6] = {1, 2, 5, 3, 6, 4};
inline constexpr char kDeviceId[] = "MFG:Zorva;CMD:D4,ESCPL2;MDL:KSI-100;CLS:PRINTER;";

// "@BDC PS\r\n" followed by the text.
Bytes PsReply(const std::string& body);
// A complete "ii" reply: format version, year 0x0B, month 5, IC1, IC2, IK1 1, IK2 2, the logo
// text, and a form feed.
Bytes InkInfoReply(const std::string& logo, int version = 1, int ic1 = 0x1234, int ic2 = 0x56);
// The "ii" command bytes of ink position i.
Bytes InkInfoCommand(int position);
// The hex text of the "ii" command of ink position i, as the simulator logs it.
std::string InkInfoCommandHex(int position);

// A binary status reply of six inks (status ready), with the logo result and RC flag elements
// when given.
Bytes SixInkStatus(std::optional<uint16_t> logo, std::optional<uint16_t> rcFlags);
// The same printer with four inks.
Bytes FourInkStatus(uint16_t logo, uint16_t rcFlags);

// The chips' replies, one per ink position (an empty one: the position gets no reply line).
struct ChipReplies {
    std::vector<Bytes> perPosition = std::vector<Bytes>(6);
};
// All six chips carry the maker's logo text.
ChipReplies GenuineChips();

// A printer with the default local channel, or (bNetwork) a network channel behind a print
// server that answers SNMP; its status reply and its chips' replies.
tqsim::SimulatedPrinter& AddChipPrinter(tqsim::PrinterSimulatorScript& script, const std::wstring& name,
                                        const Bytes& status, const ChipReplies& chips, bool bNetwork = false);

// The hex data of every "ii" sent, in order.
std::vector<std::string> SentInkInfo(const tqsim::ScopedPrinterSimulator& sim);

// The sample driver's English resource library and its bitmap library, lent to the module for
// the test's lifetime as an export lends them.
class LentDriverResources {
public:
    LentDriverResources();
    ~LentDriverResources();
    LentDriverResources(const LentDriverResources&) = delete;
    LentDriverResources& operator=(const LentDriverResources&) = delete;
    bool Ok() const { return m_resource.IsLoaded() && m_bitmap.IsLoaded(); }
    HMODULE Resource() const { return m_resource.Get(); }
    // The data file of the sample driver (its "DRAK" table).
    static std::wstring DataFile();

private:
    CModuleOwner m_resource;
    CModuleOwner m_bitmap;
};

}  // namespace cartridgetest
