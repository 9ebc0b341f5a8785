// The decoded status of one reply: status numbers, messages, buttons, sound, class, the
// parsed record and the troubleshooting help. Built by CStatusInfo; immutable afterwards.
#pragma once
#include <windows.h>
#include <optional>
#include "CWStr.h"
#include "PrinterStatusData.h"
#include "StatusTables.h"
#include "TsInfo.h"

struct StatusClassInfo;

class CPrinterStatus {
public:
    CPrinterStatus(const StatusClassInfo& info, BOOL bCommandCapable);
    virtual ~CPrinterStatus() = default;

    // TRUE when the object holds a parsed reply.
    BOOL IsValid() const { return m_bValid; }
    // Copies the parsed record; FALSE when there is none.
    BOOL GetStatusBuffer(PrinterStatusData* pOut) const;
    const PrinterStatusData& GetStatusData() const { return m_StatusData; }

    const StatusInfoEntry& GetStatusInfo() const { return m_StatusInfo; }
    const StatusClassEntry& GetStatusClass() const { return m_StatusClass; }
    int GetStatusNo() const { return m_StatusInfo.iStatusNo; }
    int GetRealStatusNo() const { return m_StatusInfo.iRealStatusNo; }
    int GetSimpleStatusNo() const { return m_StatusInfo.iSimpleStatusNo; }
    UINT GetMainMessageId() const { return m_StatusInfo.uMainMessageId; }
    UINT GetSubMessageId() const { return m_StatusInfo.uSubMessageId; }
    UINT GetSoundId() const { return m_StatusInfo.uSoundId; }
    UINT GetMainButtonId() const { return m_StatusInfo.uMainButtonId; }
    UINT GetSubButtonId() const { return m_StatusInfo.uSubButtonId; }
    BOOL IsCommandCapable() const { return m_bCommandCapable; }

    // Copies the troubleshooting fields; returns the type. Worked out when first asked for.
    DWORD GetTroubleInfo(TsInfo* pOut) const;
    // The main message's text from the current string module; its length, 0 when it fails.
    int GetMainMessage(CWStr& strOut) const;
    // The sub message's text, with the concerned cartridges' names filled in where the
    // message names inks; its length, 0 when the string cannot be loaded.
    int GetSubMessage(CWStr& strOut) const;
    // The ink-status web address for the remaining ink of a record's first six inks.
    static void GetInkStatusURL(CWStr& strOut, const PrinterStatusData* pData);

private:
    BOOL m_bValid;
    PrinterStatusData m_StatusData;
    StatusInfoEntry m_StatusInfo;
    StatusClassEntry m_StatusClass;
    CWStr m_strProfile;
    mutable std::optional<TsInfo> m_Trouble;
    BOOL m_bCommandCapable;
};
