/*
 * Holds a private copy of one decoded status and turns it into texts for the user. The constructor
 * copies the record and the table rows, so the object depends on nothing its builder frees later.
 * The sub message combines a resource string with cartridge names, choosing the inks from the mask
 * and warning bits stored in the record. The ink-status address is made from any record passed in,
 * without an object, and the troubleshooting fields are worked out once and then kept.
 */
#include "CPrinterStatus.h"
#include "CStatusInfo.h"
#include "CPrnInkName.h"
#include "CTraceLog.h"
#include "DriverDataFile.h"
#include "ModuleState.h"
#include "ResourceFormat.h"
#include "StatusContext.h"
#include <algorithm>
#include <cstring>

namespace {

constexpr UINT IDS_INKSTATUSURL = 31086;
constexpr UINT IDS_INKSTATUSURL_PREFIX = 31087;
constexpr int kUrlInks = 6;
constexpr BYTE kUrlInkMissing = 252;

// The four bits of ink i in a word that holds one nibble for each ink, ink 0 lowest: ink 1 of 0x21
// gives 2.
BYTE Nibble(DWORD dwWord, int i) { return static_cast<BYTE>((dwWord >> (4 * i)) & 0xF); }

// Which of the six inks a sub message with a list of inks names; false for other messages.
bool ConcernedInks(UINT uSubMessageId, const PrinterStatusData& data, bool (&bInks)[kUrlInks]) {
    // A cartridge error (bit 8) alone does not put an ink on the list of 3024, 3029, 3032 and
    // 3047; only when all six inks have it are all of them listed.
    bool bAllCartridgeErrors = true;
    for (int i = 0; i < kUrlInks; ++i) {
        bAllCartridgeErrors = bAllCartridgeErrors && (Nibble(data.dwInkMask, i) & 8) != 0;
    }
    // With an ink mask of 0x21, message 3024 names inks 0 and 1, but 3026 names only ink 1,
    // because its mask 0xE leaves out bit 1, the state of an ink with nothing remaining.
    for (int i = 0; i < kUrlInks; ++i) {
        const BYTE bInk = Nibble(data.dwInkMask, i);
        const BYTE bWarning = Nibble(data.dwWarningBits, i);
        switch (uSubMessageId) {
        case 3024:
        case 3029:
        case 3032:
        case 3047: bInks[i] = bAllCartridgeErrors || (bInk & 7) != 0; break;
        case 3026: bInks[i] = (bInk & 0xE) != 0; break;
        case 3051: bInks[i] = (bWarning & 1) != 0; break;
        case 3052: bInks[i] = (bWarning & 2) != 0; break;
        default: return false;
        }
    }
    return true;
}

// The cartridge names of the concerned inks, each followed by CR LF.
CWStr InkNameList(const PrinterStatusData& data, const bool (&bInks)[kUrlInks]) {
    CPrnInkInfo inkInfo;
    const CWStr strPrinter = pBaseInfo->PrinterName;
    CWStr strList;
    for (int i = 0; i < kUrlInks; ++i) {
        if (!bInks[i]) {
            continue;
        }
        // The row must match the record's cartridge code as well as the position; an ink whose
        // code has no row is left out of the list.
        const InkNameEntry* pEntry = FindInkNameEntry(SubMessageInkTable, i, data.wCodeSlots[i]);
        if (pEntry == nullptr) {
            continue;
        }
        // The returned text belongs to inkInfo and lasts only until its next call, so it is
        // appended before the loop goes on. Sharing one inkInfo also lets the data file found for
        // the first ink serve the others.
        LPCWSTR lpszName = inkInfo.GetCardridgeTypeNum(strPrinter, pEntry->uStringId, pEntry->iCartridgeNumber);
        if (lpszName != nullptr) {
            strList += lpszName;
            strList += L"\r\n";
        }
    }
    return strList;
}

// The prefix of the ink-status address: string 31087 filled with the model's IOURLMDL
// value and the user's nation; empty when the string does not load.
CWStr InkStatusUrlPrefix() {
    CWStr strFormat, strPrefix;
    if (!strFormat.LoadString(IDS_INKSTATUSURL_PREFIX)) {
        return strPrefix;
    }
    const CWStr strModel = ReadIniValue(pBaseInfo->ProfileName, pBaseInfo->ModelID, L"IOURLMDL", MAX_PATH - 1);
    FormatResourceString(strPrefix, strFormat, "sd", static_cast<LPCWSTR>(strModel), StatusNationCode());
    return strPrefix;
}

}  // namespace

CPrinterStatus::CPrinterStatus(const StatusClassInfo& info, BOOL bCommandCapable)
    : m_bValid(info.pStatusBuff != nullptr),
      m_StatusInfo(info.row),
      m_StatusClass(info.classRow),
      m_strProfile(info.profile),
      m_bCommandCapable(bCommandCapable) {
    // The builder's record is a local variable there, so it must be copied here. Without a record
    // the data is zeroed, which gives GetStatusData defined contents even when IsValid is FALSE.
    if (m_bValid) {
        m_StatusData = *info.pStatusBuff;
    } else {
        std::memset(&m_StatusData, 0, sizeof(m_StatusData));
    }
}

BOOL CPrinterStatus::GetStatusBuffer(PrinterStatusData* pOut) const {
    if (!m_bValid || pOut == nullptr) {
        return FALSE;
    }
    *pOut = m_StatusData;
    return TRUE;
}

DWORD CPrinterStatus::GetTroubleInfo(TsInfo* pOut) const {
    // The cache is mutable so that this const method can fill it; later calls return the same
    // result without another lookup.
    if (!m_Trouble) {
        m_Trouble = CStatusInfo::TroubleInfo(m_StatusInfo, m_strProfile);
    }
    if (pOut != nullptr) {
        *pOut = *m_Trouble;
    }
    return m_Trouble->dwType;
}

int CPrinterStatus::GetMainMessage(CWStr& strOut) const {
    strOut.LoadString(m_StatusInfo.uMainMessageId);
    return strOut.GetLength();
}

int CPrinterStatus::GetSubMessage(CWStr& strOut) const {
    CTraceLog log(L"CPrinterStatus::GetSubMessage");
    CWStr strMessage;
    strOut.Empty();
    if (!strMessage.LoadString(m_StatusInfo.uSubMessageId)) {
        return 0;
    }
    bool bInks[kUrlInks] = {};
    // A message without an ink list is returned as loaded and does not go through the formatter.
    if (!ConcernedInks(m_StatusInfo.uSubMessageId, m_StatusData, bInks)) {
        strOut = strMessage;
        return strOut.GetLength();
    }
    if (!FormatResourceString(strOut, strMessage, "s", static_cast<LPCWSTR>(InkNameList(m_StatusData, bInks)))) {
        log.Print(L"sub message %u is not a format with one text\n", m_StatusInfo.uSubMessageId);
    }
    return strOut.GetLength();
}

void CPrinterStatus::GetInkStatusURL(CWStr& strOut, const PrinterStatusData* pData) {
    CTraceLog log(L"CPrinterStatus::GetInkStatusURL");
    strOut.Empty();
    if (pData == nullptr) {
        return;
    }
    CWStr strFormat;
    if (!strFormat.LoadString(IDS_INKSTATUSURL)) {
        return;
    }
    // The prefix joins the format before the levels are filled in, so the whole text is formatted
    // once more. If the prefix is empty, the address is still built from the main string alone.
    strFormat = InkStatusUrlPrefix() + strFormat;
    CWStr strInks[kUrlInks];
    const int iInks = std::min<int>(pData->bInkCount, kUrlInks);
    for (int i = 0; i < kUrlInks; ++i) {
        // The address has six ink fields whatever the model, so positions past bInkCount count as
        // missing. Four inks at 80, 50, 0 and 255 give 80, 50, 0, NA, NA, NA.
        const BYTE bLevel = i < iInks ? pData->bRemainingInk[i] : kUrlInkMissing;
        if (bLevel >= kUrlInkMissing) {
            strInks[i] = L"NA";
        } else {
            strInks[i].Format(L"%d", bLevel);
        }
    }
    FormatResourceString(strOut, strFormat, "dssssss", kUrlInks, static_cast<LPCWSTR>(strInks[0]),
                         static_cast<LPCWSTR>(strInks[1]), static_cast<LPCWSTR>(strInks[2]),
                         static_cast<LPCWSTR>(strInks[3]), static_cast<LPCWSTR>(strInks[4]),
                         static_cast<LPCWSTR>(strInks[5]));
}
