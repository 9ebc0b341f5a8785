// The status model: parses status replies and turns one reply (or a status number of the
// caller's) into a CPrinterStatus through the fixed tables of StatusTables.h.
#pragma once
#include <windows.h>
#include <memory>
#include "CWStr.h"
#include "PrinterStatusData.h"
#include "StatusTables.h"
#include "TsInfo.h"

class CPrinterStatus;

// Network flag of CreateStatusObject.
constexpr DWORD kStatusNetworkFlag = 0x8000;

// The temporary record a CPrinterStatus is built from.
struct StatusClassInfo {
    const PrinterStatusData* pStatusBuff = nullptr;  // the parsed record or none
    StatusInfoEntry row{};
    StatusClassEntry classRow{};
    CWStr profile;  // the model profile of the troubleshooting help; empty: none
};

class CStatusInfo {
public:
    CStatusInfo() = default;
    virtual ~CStatusInfo() = default;

    // Keeps the model profile's path (none empties it).
    int Initialize(LPCWSTR lpszProfile);
    const CWStr& GetProfilePath() const { return m_strProfile; }
    // Whether ".HTM" is registered; asked of the registry once per object.
    BOOL HasHtmClass() const;

    // Builds the status of one reply (or of iOverride without a reply); none when the reply
    // does not parse, an "hbm" reply has no status number or no status row fits.
    std::unique_ptr<CPrinterStatus> CreateStatusObject(DWORD dwChannel, const BYTE* pReply, int iReplyLength,
                                                       int iOverride, DWORD dwNetworkFlag, BOOL bCommandCapable);

    // Reply parsing (CStatusInfoReply.cpp).
    static BOOL ConvertStatusInfo(PrinterStatusData* pData, const BYTE* pReply, int iLength);
    static BOOL ConvertBinaryStatus(PrinterStatusData* pData, const BYTE* pReply, int iLength);
    static BOOL ConvertAsciiStatus(PrinterStatusData* pData, const BYTE* pReply, int iLength);
    static BOOL HexPairToByte(const BYTE* pPair, BYTE* pOut);
    // The status number of a short "hbm" reply; FALSE when it carries none.
    static BOOL GetShortStatusNo(const BYTE* pReply, int iLength, int* piStatusNo);

    // Table walks.
    static int GetStatusNo(const PrinterStatusData* pData);
    static DWORD GetInkMask(const PrinterStatusData* pData);
    static DWORD GetWarningBits(const PrinterStatusData* pData);
    static int SearchStatusInfo(int iKind, int iStatusNo);
    static int GetInkColorOrder(int iCartridgeCode);

    static BOOL CheckPrinterOffline(LPCWSTR lpszPrinter);
    // The troubleshooting help of a status row under the model profile (CStatusInfoTrouble.cpp).
    static TsInfo TroubleInfo(const StatusInfoEntry& row, LPCWSTR lpszProfile);

private:
    CWStr m_strProfile;
    mutable int m_iHtmClass = -1;  // -1 until asked
};
