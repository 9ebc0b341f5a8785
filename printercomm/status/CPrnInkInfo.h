// Cartridge names: a string of the resource library followed by the cartridge's type text
// from the [InkInfo] section of the printer driver's data file.
#pragma once
#include <windows.h>
#include "CWStr.h"

constexpr int kInkInfoKeyCount = 16;
constexpr int kInkInfoTextMax = 127;      // characters of a value or a name string
constexpr int kInkInfoVerticalMax = 127;  // characters of the vertical form (128 with the NUL)
constexpr int kComposedNameMax = 259;

// InkInfo keys by cartridge number; nullptr outside 0 to 15.
LPCWSTR InkInfoKey(int iCartridgeNumber);

class CPrnInkInfo {
public:
    // hResource: the module for strings; none means the current string module.
    explicit CPrnInkInfo(HMODULE hResource = nullptr) : m_hResource(hResource) {}
    virtual ~CPrnInkInfo() = default;
    CPrnInkInfo(const CPrnInkInfo&) = delete;
    CPrnInkInfo& operator=(const CPrnInkInfo&) = delete;

    // The string followed by the cartridge's InkInfo value; owned by the object and valid
    // until the next call. None when either part is missing or the name is too long.
    LPCWSTR GetCardridgeTypeNum(LPCWSTR lpszPrinter, UINT uStringId, int iCartridgeNumber);
    // The cartridge's InkInfo value of the printer's driver.
    BOOL GetVifInkInfo(LPCWSTR lpszPrinter, int iCartridgeNumber, CWStr& strOut);
    // The same with every "/" replaced by CR LF.
    BOOL GetVifInkInfoVertical(LPCWSTR lpszPrinter, int iCartridgeNumber, CWStr& strOut);
    // The InkInfo value in a data file; TRUE when it is not empty.
    static BOOL ReadInkInfoKey(LPCWSTR lpszDataFile, int iCartridgeNumber, CWStr& strOut);
    // A name string of the resource module; TRUE when it loads.
    BOOL GetCardridgeTypeName(UINT uStringId, CWStr& strOut) const;

private:
    BOOL UseDataFile(LPCWSTR lpszPrinter);

    HMODULE m_hResource;
    CWStr m_strComposed;
    CWStr m_strPrinter;
    CWStr m_strDataFile;
};
