// Cartridge names of the six ink positions of a status reply, for one printer.
#pragma once
#include "CPrnInkInfo.h"

struct InkNameEntry {
    UINT uStringId;
    int iCartridgeNumber;  // InkInfo key
    int iCartridgeCode;    // cartridge code of the status reply
    int iPosition;         // ink position 0 to 5; -1 ends the table
};

extern const InkNameEntry SubMessageInkTable[7];
extern const InkNameEntry InkNameTable[7];
extern const InkNameEntry InkInformationTable[7];

// The row of a table with the position and (unless iCartridgeCode is -1) the code.
const InkNameEntry* FindInkNameEntry(const InkNameEntry* pTable, int iPosition, int iCartridgeCode);

class CPrnInkName : public CPrnInkInfo {
public:
    CPrnInkName(LPCWSTR lpszPrinter, HMODULE hResource = nullptr);
    ~CPrnInkName() override = default;

    // FALSE when the position has no row; else TRUE with the name (empty when it fails).
    BOOL GetInkName(int iPosition, CWStr& strOut);
    // FALSE when no row has the position and code; else TRUE with the vertical InkInfo text.
    BOOL GetInkInfoText(int iCartridgeCode, int iPosition, CWStr& strOut);

private:
    CWStr m_strPrinterName;
};
