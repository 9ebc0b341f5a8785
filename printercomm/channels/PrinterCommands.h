// The printer commands: two ASCII letters, a 16-bit little-endian parameter length and
// the parameter bytes.
#pragma once
#include <windows.h>
#include <array>

using PrinterCommand5 = std::array<BYTE, 5>;

// The print-server check's status request (always sent wrapped in SNMP).
constexpr PrinterCommand5 kCommandStatus = {0x73, 0x74, 0x01, 0x00, 0x01};  // "st"
// Cartridge-chip replacement reset.
constexpr std::array<BYTE, 10> kCommandChipReset = {0x65, 0x78, 0x06, 0x00, 0x00,
                                                    0x00, 0x00, 0x00, 0x19, 0x00};  // "ex"
// Commands of the status window's buttons ("rs" also cancels printing data).
constexpr PrinterCommand5 kCommandReset = {0x72, 0x73, 0x01, 0x00, 0x01};     // "rs"
constexpr PrinterCommand5 kCommandPrintJob = {0x70, 0x6A, 0x01, 0x00, 0x01};  // "pj"
constexpr PrinterCommand5 kCommandPrintEnd = {0x70, 0x65, 0x01, 0x00, 0x01};  // "pe"

// Number of ink positions that have a cartridge-information command.
constexpr int kInkInfoPositions = 6;
using InkInfoCommand = std::array<BYTE, 6>;

// The "ii" command of ink position 0 to 5 (InkInfoCommandTable: slots 1, 2, 5, 3, 6, 4).
// FALSE for a position outside the table.
BOOL MakeInkInfoCommand(int iPosition, InkInfoCommand& command);
