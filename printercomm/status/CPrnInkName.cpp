/*
 * Maps the ink positions of a status reply to string ids and cartridge numbers, and uses the base
 * class to turn a row into text for one printer. The three tables describe the same six positions
 * with different string ids, and a row with position -1 ends each of them.
 */
#include "CPrnInkName.h"

// string id, cartridge number (InkInfo key), cartridge code, ink position.
const InkNameEntry SubMessageInkTable[7] = {
    {4150, 0, 1, 0}, {4151, 2, 3, 1}, {4152, 5, 6, 2}, {4153, 3, 4, 3}, {4154, 6, 7, 4}, {4155, 4, 5, 5}, {0, 0, 0, -1},
};
const InkNameEntry InkNameTable[7] = {
    {30665, 0, 1, 0}, {30666, 2, 3, 1}, {30667, 5, 6, 2}, {30668, 3, 4, 3},
    {30669, 6, 7, 4}, {30670, 4, 5, 5}, {0, 0, 0, -1},
};
const InkNameEntry InkInformationTable[7] = {
    {31400, 0, 1, 0}, {31401, 2, 3, 1}, {31402, 5, 6, 2}, {31403, 3, 4, 3},
    {31404, 6, 7, 4}, {31405, 4, 5, 5}, {0, 0, 0, -1},
};

// Position 2 with code 6 finds the row for cartridge number 5, while position 2 with code 1 finds
// none. The scan has no other bound, so a table must keep its end row.
const InkNameEntry* FindInkNameEntry(const InkNameEntry* pTable, int iPosition, int iCartridgeCode) {
    for (const InkNameEntry* p = pTable; p->iPosition != -1; ++p) {
        if (p->iPosition == iPosition && (iCartridgeCode == -1 || p->iCartridgeCode == iCartridgeCode)) {
            return p;
        }
    }
    return nullptr;
}

CPrnInkName::CPrnInkName(LPCWSTR lpszPrinter, HMODULE hResource)
    : CPrnInkInfo(hResource), m_strPrinterName(lpszPrinter) {}

BOOL CPrnInkName::GetInkName(int iPosition, CWStr& strOut) {
    strOut.Empty();
    const InkNameEntry* pEntry = FindInkNameEntry(InkNameTable, iPosition, -1);
    if (pEntry == nullptr) {
        return FALSE;
    }
    strOut = GetCardridgeTypeNum(m_strPrinterName, pEntry->uStringId, pEntry->iCartridgeNumber);
    return TRUE;
}

BOOL CPrnInkName::GetInkInfoText(int iCartridgeCode, int iPosition, CWStr& strOut) {
    strOut.Empty();
    const InkNameEntry* pEntry = FindInkNameEntry(InkInformationTable, iPosition, iCartridgeCode);
    if (pEntry == nullptr) {
        return FALSE;
    }
    // The result is ignored on purpose of the contract: TRUE only says that a row exists, and
    // strOut stays empty when the text cannot be read.
    GetVifInkInfoVertical(m_strPrinterName, pEntry->iCartridgeNumber, strOut);
    return TRUE;
}
