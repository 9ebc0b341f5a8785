// The driver's ink-order definitions for the printer of the printer information, the
// reminder's values in the printer's monitoring key, and the start of the driver's ink-order
// program (DepExe) with a command file naming the printer, its ink levels and a reminder mode.
// The status window builds one for each use; it decides itself when the reminder fires.
#pragma once
#include <windows.h>

#include "CRootObject.h"
#include "CWStr.h"
#include "IoUrlKey.h"
#include "PrinterStatusData.h"

class CInkOrder : public CRootObject {
public:
    // Reads the ink-order program (DepExe of the status window's driver key), the ink tank type
    // and the borders for the printer information's printer.
    CInkOrder();
    ~CInkOrder() override = default;

    // Nothing of the reminder happens for a printer without an ink tank type.
    BOOL IsInkTankTypeKnown() const { return m_bInkTankType; }
    const CWStr& GetInkTankType() const { return m_strInkTankType; }
    const CWStr& GetProgramPath() const { return m_strProgram; }
    const BorderLines& GetBorderLines() const { return m_borders; }

    // Overwrites the borders from the driver's BorderLine; unchanged when it is absent.
    void ReadBorderLine(LPCWSTR lpszDriver);

    // Writes BorderLine[0] into each absent InkOrderLevel_1..6 of the monitoring key (a path
    // below HKEY_CURRENT_USER). 0 when the key does not open, else 1.
    int InitOrderLevels(LPCWSTR lpszKeyPath);
    // InkOrderDisable = 0, when the ink tank type is known.
    void SetDisableState(LPCWSTR lpszKeyPath);
    // 1 while the ink-order program shows its window for this printer (its mutex
    // "/P <key tail>/M <program file>" exists), else 0.
    int CheckPopupState(LPCWSTR lpszKeyPath);
    // Starts the ink-order program for the status and a level (one of the borders, or 0): 1 on
    // success or when the driver has no program, 0 on failure.
    int CallInkOrder(const PrinterStatusData& status, int iLevel);
    // The driver's Custom_BtnWhereToBuy, or empty.
    static CWStr GetBtnWhereToBuy(LPCWSTR lpszDriver);

    // The reminder mode of a level: AUTO20, AUTO10, AUTO05, AUTO00 by the position of the
    // border it equals (the last equal one), empty for none.
    CWStr ModeOfLevel(int iLevel) const;
    // The command file's text for the printer information, a status and a mode.
    static CWStr BuildCommandText(const PrinterStatusData& status, LPCWSTR lpszMode);

private:
    CWStr m_strInkTankType;
    CWStr m_strProgram;
    BOOL m_bInkTankType = FALSE;
    BorderLines m_borders = kDefaultBorderLines;
};
