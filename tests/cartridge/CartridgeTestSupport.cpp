/*
 * Builds the replies, commands and simulated printers for the cartridge tests. Text replies get
 * their common header from PsReply, while the status replies are put together from binary
 * elements. AddChipPrinter ties each chip reply to the command InkInfoCommand makes for that
 * position, and SentInkInfo later finds those commands in the simulator's calls, in the form
 * InkInfoCommandHex gives. The driver's resource modules are lent for as long as a
 * LentDriverResources object lives.
 */
#include "CartridgeTestSupport.h"

#include <cstdio>

#include "ModuleState.h"
#include "TestSupport.h"

namespace cartridgetest {

using statustest::BinaryReply;
using statustest::Element;

Bytes PsReply(const std::string& body) {
    const std::string text = "@BDC PS\r\n" + body;
    return Bytes(text.begin(), text.end());
}

Bytes InkInfoReply(const std::string& logo, int version, int ic1, int ic2) {
    char fields[160];
    snprintf(fields, sizeof fields, "ii:%02X;PDY:0B;PDM:05;IC1:%04X;IC2:%04X;IK1:01;IK2:02;LOG:", version, ic1, ic2);
    // The logo goes in byte for byte, NULs included.
    return PsReply(fields + logo + ";\f");
}

Bytes InkInfoCommand(int position) { return Bytes{'i', 'i', 0x02, 0x00, 0x01, kInkInfoSlot[position]}; }

// The same six bytes as InkInfoCommand in hex text, 12 digits in all. Change both together, or
// comparisons with the sent commands fail.
std::string InkInfoCommandHex(int position) {
    char hex[16];
    snprintf(hex, sizeof hex, "6969020001%02X", kInkInfoSlot[position]);
    return hex;
}

namespace {
// inks may be 6 at most, the number of rows in the table.
Bytes InkBlock(int inks) {
    // Cartridge codes 1, 3, 6, 4, 7, 5 with the colour codes 0, 1, 4, 2, 5, 3; 50 % each.
    const uint8_t codes[6][2] = {{1, 0}, {3, 1}, {6, 4}, {4, 2}, {7, 5}, {5, 3}};
    Bytes block{3};
    for (int i = 0; i < inks; ++i) block.insert(block.end(), {codes[i][0], codes[i][1], 50});
    return block;
}
// High byte first, so 0x0102 becomes 01 02. The body length in SixInkStatus is stored the other
// way round.
Bytes Word(uint16_t value) { return Bytes{static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF)}; }
}  // namespace

// A value that is not given leaves its element out altogether, which is different from sending it
// as zero.
Bytes SixInkStatus(std::optional<uint16_t> logo, std::optional<uint16_t> rcFlags) {
    Bytes reply = BinaryReply({Element(0x01, {0x04}), Element(0x0F, InkBlock(6))});
    Bytes extra;
    if (rcFlags) extra = statustest::Join(extra, Element(0x0E, Word(*rcFlags)));
    if (logo) extra = statustest::Join(extra, Element(0x24, Word(*logo)));
    // The body length counts the extra elements too.
    const uint16_t body = static_cast<uint16_t>(reply.size() - 12 + extra.size());
    reply[10] = static_cast<uint8_t>(body & 0xFF);
    reply[11] = static_cast<uint8_t>(body >> 8);
    return statustest::Join(reply, extra);
}

Bytes FourInkStatus(uint16_t logo, uint16_t rcFlags) {
    return BinaryReply(
        {Element(0x01, {0x04}), Element(0x0F, InkBlock(4)), Element(0x0E, Word(rcFlags)), Element(0x24, Word(logo))});
}

ChipReplies GenuineChips() {
    ChipReplies chips;
    // Alternates the two maker texts so that both forms are met in one printer.
    for (int i = 0; i < 6; ++i) chips.perPosition[i] = InkInfoReply(i % 2 ? kMakerLogoLongA : kMakerLogoShortA);
    return chips;
}

tqsim::SimulatedPrinter& AddChipPrinter(tqsim::PrinterSimulatorScript& script, const std::wstring& name,
                                        const Bytes& status, const ChipReplies& chips, bool bNetwork) {
    tqsim::SimulatedPrinter& printer = script.Printer(name).DeviceId(kDeviceId).Status(status);
    if (bNetwork) {
        printer.Channel(4, 0x8007).Reply(tqsim::TextBytes("st"), tqsim::TextBytes("@BDC ST2\r\nST:04;"));
    } else {
        printer.Channel(0x10000005, 0x0007);
    }
    for (int i = 0; i < 6; ++i) {
        // An empty entry gets no reply, which stands for a chip that does not answer.
        if (!chips.perPosition[i].empty()) printer.Reply(InkInfoCommand(i), chips.perPosition[i]);
    }
    return printer;
}

std::vector<std::string> SentInkInfo(const tqsim::ScopedPrinterSimulator& sim) {
    std::vector<std::string> sent;
    for (const tqsim::SimCall& call : sim.Calls("TQSend")) {
        const std::string data = call.Field("data");
        // Plain commands, or the command bytes at the end of an SNMP GetRequest.
        const size_t at = data.rfind("696902000");
        if (at != std::string::npos) sent.push_back(data.substr(at, 12));
    }
    return sent;
}

LentDriverResources::LentDriverResources()
    : m_resource((klvtest::TestbedDir() + L"\\driver\\KLVSMPL\\klvres_en.dll").c_str()),
      m_bitmap((klvtest::TestbedDir() + L"\\driver\\KLVSMPL\\klvbmp.dll").c_str()) {
    if (Ok()) LendResourceModules(m_resource.Get(), m_bitmap.Get());
}

// Runs before the two module members are destroyed, so the driver code no longer refers to them
// when they go.
LentDriverResources::~LentDriverResources() { RestoreResourceModules(); }

std::wstring LentDriverResources::DataFile() { return klvtest::TestbedDir() + L"\\driver\\KLVSMPL.INI"; }

}  // namespace cartridgetest
