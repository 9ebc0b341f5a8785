// The ink-order dialog's model: the request of the ink-order program, the driver's ink-order
// settings (borders, custom button and message texts, cartridge names) and the main message.
#pragma once
#include <windows.h>

#include <array>

#include "CRootObject.h"
#include "CWStr.h"
#include "InkOrderDlgParam.h"
#include "IoUrlKey.h"

// Shut-off states of the dialog.
inline constexpr int kShutOffDisable = 0;
inline constexpr int kShutOffEnable = 1;
inline constexpr int kShutOffUndecided = 2;

inline constexpr int kOrderInks = 6;

// The monitoring key's values of the order levels, by ink.
inline constexpr LPCWSTR kOrderLevelNames[kOrderInks] = {L"InkOrderLevel_1", L"InkOrderLevel_2", L"InkOrderLevel_3",
                                                         L"InkOrderLevel_4", L"InkOrderLevel_5", L"InkOrderLevel_6"};

class CInkOrderInfo : public CRootObject {
public:
    struct Cartridge {
        CWStr Name;
        CWStr Information;
        int NotifyCode = 0;
    };

    ~CInkOrderInfo() override = default;

    // Fills the object from the record; FALSE, with nothing changed, when either is null.
    BOOL ReBuildOrderInfo(HMODULE hResource, const InkOrderDlgParam* pParam);

    CWStr GetPrinterName() const { return m_strPrinterName; }
    CWStr GetDriverName() const { return m_strDriverName; }
    CWStr GetModelID() const { return m_strModelID; }
    CWStr GetBtnWhereToBuy() const { return m_strBtnWhereToBuy; }
    CWStr GetBtnRemindMeLater() const { return m_strBtnRemindMeLater; }
    CWStr GetBtnCancel() const { return m_strBtnCancel; }

    void ReadBorderLine();
    void ReadCustomTexts();
    // The ink codes from a text of decimal pairs; null leaves them.
    void SetInkCode(LPCWSTR lpszCodes);
    void GetCartridgeNumbers(HMODULE hResource);
    BOOL GetCartridgeNumber(HMODULE hResource, int iPosition, CWStr& strName, CWStr& strInformation);
    static BOOL ReadIoUrlText(LPCWSTR lpszValueName, LPCWSTR lpszDriver, CWStr& strOut);
    void ParseRemain();
    void ParseNotifyCode();
    // Kind 1 the name, kind 2 the information; TRUE when not empty.
    BOOL GetCartridgeText(int iPosition, CWStr& strOut, int iKind) const;
    DWORD GetRemain(int iPosition) const;
    // Whether the low-ink reminder is on for the printer information's printer.
    static BOOL GetEnablePopupState();
    // The main message for the order type and shut-off state; pSecondLine (six flags, may be
    // null) adds a cartridge's information line to its name.
    BOOL GetMainMessage(HMODULE hResource, const int* pSecondLine, CWStr& strOut) const;

    // Written by the dialog when it reads the status from the printer itself.
    int m_iOrderType = 0;
    BorderLines m_borders = kDefaultBorderLines;
    std::array<Cartridge, kOrderInks> m_cartridges;
    std::array<WORD, kOrderInks> m_inkCodes{};
    std::array<int, kOrderInks> m_remains{};
    int m_iRemainCount = 0;
    BOOL m_bRemainsGiven = FALSE;
    int m_iShutOffState = kShutOffUndecided;

private:
    // The cartridges listed in the message: those whose remain is below the border.
    CWStr CartridgeList(DWORD dwBorder, const int* pSecondLine) const;

    CWStr m_strPrinterName, m_strDriverName, m_strModelID, m_strPortName;
    CWStr m_strInkLeft, m_strInkTankType, m_strOrderURL, m_strNotifyCode;
    CWStr m_strBtnWhereToBuy, m_strBtnRemindMeLater, m_strBtnCancel;
    std::array<CWStr, 5> m_customMessages;  // MENU, 20, 10, 05, 00
};
