#include "PrinterCommands.h"

namespace {

// InkInfoCommandTable: the cartridge slot each ink position addresses.
constexpr BYTE kInkInfoSlots[kInkInfoPositions] = {1, 2, 5, 3, 6, 4};

}  // namespace

BOOL MakeInkInfoCommand(int iPosition, InkInfoCommand& command) {
    if (iPosition < 0 || iPosition >= kInkInfoPositions) return FALSE;
    command = {0x69, 0x69, 0x02, 0x00, 0x01, kInkInfoSlots[iPosition]};  // "ii"
    return TRUE;
}
