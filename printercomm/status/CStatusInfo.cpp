// The status model: status number from the reply's fields, then the status row, the
// button changes, the class row and the troubleshooting help.
#include "CStatusInfo.h"
#include "CPrinterStatus.h"
#include "TqApiDefs.h"
#include "CTraceLog.h"
#include "CPrinterHandle.h"
#include "CRegistryKey.h"
#include "ModuleState.h"
#include "SpoolerJobQueue.h"
#include <algorithm>
#include <winspool.h>
#include <vector>

namespace {

// Drops the cartridge-error bit of each nibble from a row's mask, so a row that asks only for that
// bit (0x88888888) is treated as having no ink condition.
constexpr DWORD kInkMaskRowBits = 0x77777777;
// High nibbles of warning codes, best first: of the codes 0x15, 0x41 and 0x43, ChosenWarning
// returns 0x41, because none begins with 2 and it is the first that begins with 4.
constexpr BYTE kWarningPriorities[] = {2, 4, 3, 1};

// The warning that picks the status row: the first code whose high nibble has the best
// priority, else the first code; 0 without warnings.
BYTE ChosenWarning(const PrinterStatusData* pData) {
    const int iCount = std::min<int>(pData->bWarningCount, kMaxWarnings);
    if (iCount == 0) {
        return 0;
    }
    for (BYTE bPriority : kWarningPriorities) {
        for (int i = 0; i < iCount; ++i) {
            if ((pData->bWarningCodes[i] >> 4) == bPriority) {
                return pData->bWarningCodes[i];
            }
        }
    }
    return pData->bWarningCodes[0];
}

// The wildcard is compared as a whole word before the row is cut to its low byte.
bool CodeMatches(WORD wRow, BYTE bValue) { return wRow == kMatchAny || static_cast<BYTE>(wRow & 0xFF) == bValue; }

bool WarningMatches(WORD wRow, const PrinterStatusData* pData, BYTE bChosen) {
    if (wRow == kMatchAny) {
        return true;
    }
    // Without warnings the chosen code is just 0 and is not compared; the row must ask for no
    // warning explicitly.
    if (pData->bWarningCount == 0) {
        return wRow == kMatchNoWarning;
    }
    return static_cast<BYTE>(wRow & 0xFF) == bChosen;
}

// The reply kind of a status channel; 0 for a channel that is not listed (0 included).
int GetStatusChannelKind(DWORD dwChannel) {
    for (const StatusChannelRow& row : StatusChannelTable) {
        if (row.wReplyKind != 0 && row.dwChannelId == dwChannel) {
            return row.wReplyKind;
        }
    }
    return kReplyKindNone;
}

// A class that is not listed gets the end row (class 0), so the reference is valid in either case.
const StatusClassEntry& FindClassRow(int iStatusClass) {
    const StatusClassEntry* p = StatusClassTable;
    while (p->iStatusClass != 0 && p->iStatusClass != iStatusClass) {
        ++p;
    }
    return *p;
}

// Changes the caller's copy of the row; the shared status table must stay as it is for later
// replies.
void ApplyButtonChanges(StatusInfoEntry& row, DWORD dwChannel, DWORD dwNetworkFlag, BOOL bCommandCapable) {
    if (row.uSubButtonId == IDS_INK_OFFLINE_CANCEL) {
        // Nothing to cancel in an empty queue; a printer that cannot be read keeps the button.
        std::vector<DWORD> jobs;
        if (ListSpoolerJobs(pBaseInfo->PrinterName, 2, jobs) && jobs.empty()) {
            row.uSubButtonId = 0;
        }
        // This button is settled by the queue alone, so the rules for remote printers below are
        // skipped.
        return;
    }
    // Channel 0 does not count as remote by itself; the network flag can still make it so.
    const bool bRemote = (dwNetworkFlag & kStatusNetworkFlag) != 0 || (dwChannel != 0 && dwChannel != TQ_CHANNEL_LOCAL);
    const bool bNoCommand = row.uMainButtonId == IDS_NO_COMMAND && row.uSubButtonId == 0;
    if (bRemote && !bNoCommand) {
        row.uSubButtonId = 0;
        // A remote printer loses its sub button in any case, but its main button becomes IDS_STOP
        // only when commands cannot be sent or the button would discharge paper.
        if (!bCommandCapable || row.uMainButtonId == IDS_DISCHARGE_PAPER) {
            row.uMainButtonId = IDS_STOP;
        }
    }
}

}  // namespace

int CStatusInfo::Initialize(LPCWSTR lpszProfile) {
    CTraceLog log(L"CStatusInfo::Initialize");
    m_strProfile = lpszProfile;
    return 1;
}

BOOL CStatusInfo::HasHtmClass() const {
    // A negative value means not looked up yet; afterwards the answer is kept, so a later registry
    // change is not noticed by this object.
    if (m_iHtmClass < 0) {
        m_iHtmClass = CRegistryKey(HKEY_CLASSES_ROOT, L".HTM", FALSE, KEY_READ).IsOpen() ? 1 : 0;
    }
    return m_iHtmClass;
}

DWORD CStatusInfo::GetInkMask(const PrinterStatusData* pData) {
    // A DWORD has room for eight nibbles, hence the limit of 8. Ink 0 with nothing remaining and
    // ink 2 at kInkReplace give 0x201; an ordinary level sets no bit.
    const int iInks = std::min(pModelSettings->InkColorNum, 8);
    DWORD dwMask = 0;
    for (int i = 0; i < iInks; ++i) {
        const int iShift = 4 * i;
        switch (pData->bRemainingInk[i]) {
        case 0: dwMask |= 1u << iShift; break;
        case kInkReplace: dwMask |= 2u << iShift; break;
        case kInkNotAvailable: dwMask |= 4u << iShift; break;
        case kInkCartridgeError: dwMask |= 8u << iShift; break;
        default: break;
        }
    }
    return dwMask;
}

DWORD CStatusInfo::GetWarningBits(const PrinterStatusData* pData) {
    DWORD dwBits = 0;
    const int iCount = std::min<int>(pData->bWarningCount, kMaxWarnings);
    for (int i = 0; i < iCount; ++i) {
        // The scan goes on after a match, so several rows for one code all add their bits.
        for (const WarningBitEntry* p = WarningBitTable; p->bWarningCode != 0; ++p) {
            if (p->bWarningCode == pData->bWarningCodes[i]) {
                dwBits |= p->dwBit;
            }
        }
    }
    return dwBits;
}

int CStatusInfo::GetStatusNo(const PrinterStatusData* pData) {
    const BYTE bWarning = ChosenWarning(pData);
    bool bMaskKnown = false;
    DWORD dwInkMask = 0;
    // The first matching row wins, so the table's order decides between a specific row and a
    // general one below it.
    for (const StatusCodeEntry& row : StatusCodeTable) {
        if (!CodeMatches(row.wStatusCode, pData->bStatusCode) || !CodeMatches(row.wErrorCode, pData->bErrorCode) ||
            !WarningMatches(row.wWarning, pData, bWarning)) {
            continue;
        }
        const DWORD dwRowMask = row.dwInkMask & kInkMaskRowBits;
        if (dwRowMask != 0) {
            // The mask is worked out only when a row first needs it and is reused for the rows
            // after that.
            if (!bMaskKnown) {
                dwInkMask = GetInkMask(pData);
                bMaskKnown = true;
            }
            // One shared bit is enough: a row mask of 0x22 accepts an ink mask of 0x20.
            if ((dwRowMask & dwInkMask) == 0) {
                continue;
            }
        }
        return row.iStatusNo;
    }
    return 0;
}

int CStatusInfo::SearchStatusInfo(int iKind, int iStatusNo) {
    for (int i = 0;; ++i) {
        const StatusInfoEntry& row = StatusInfoTable[i];
        const bool bLast = row.iKind == kReplyKindNone && row.iStatusNo == -1;
        // Tested before the end check, so the end row itself can be found: kind kReplyKindNone
        // with status -1 returns its index, not -1.
        if (row.iKind == iKind && row.iStatusNo == iStatusNo) {
            return i;
        }
        if (bLast) {
            return -1;
        }
    }
}

int CStatusInfo::GetInkColorOrder(int iCartridgeCode) {
    for (const InkColorOrderEntry* p = InkColorOrderTable; p->bCartridgeCode != 255; ++p) {
        if (p->bCartridgeCode == iCartridgeCode) {
            return p->iOrder;
        }
    }
    return 0;
}

BOOL CStatusInfo::CheckPrinterOffline(LPCWSTR lpszPrinter) {
    CTraceLog log(L"CStatusInfo::CheckPrinterOffline");
    CPrinterHandle printer(lpszPrinter);
    if (!printer.IsOpen()) {
        return FALSE;
    }
    std::vector<BYTE> buffer;
    if (!ReadPrinterInfo2(printer.Get(), buffer)) {
        return FALSE;
    }
    const auto* pInfo = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    // FALSE means online or unknown, since a printer that cannot be opened or read gives the same
    // answer.
    return (pInfo->Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) != 0;
}

std::unique_ptr<CPrinterStatus> CStatusInfo::CreateStatusObject(DWORD dwChannel, const BYTE* pReply, int iReplyLength,
                                                                int iOverride, DWORD dwNetworkFlag,
                                                                BOOL bCommandCapable) {
    CTraceLog log(L"CStatusInfo::CreateStatusObject");
    const int iKind = GetStatusChannelKind(dwChannel);
    const bool bReply = pReply != nullptr && iReplyLength > 0;
    PrinterStatusData data;
    StatusClassInfo info;
    // Stays -1 when there is no reply or the channel has no known kind, which leads to the general
    // row of the kind unless an override is given.
    int iStatusNo = -1;
    if (bReply && iKind == kReplyKindBdc) {
        if (!ConvertStatusInfo(&data, pReply, iReplyLength)) {
            log.Print(L"reply does not parse\n");
            return nullptr;
        }
        iStatusNo = GetStatusNo(&data);
        // Both words are stored in the record because GetSubMessage later picks the inks to name
        // from them.
        data.dwWarningBits = GetWarningBits(&data);
        data.dwInkMask = GetInkMask(&data);
        // Points to a local record; this works because the CPrinterStatus constructor copies it
        // before this method returns.
        info.pStatusBuff = &data;
    } else if (bReply && iKind == kReplyKindHbm) {
        if (!GetShortStatusNo(pReply, iReplyLength, &iStatusNo)) {
            log.Print(L"short reply without status number\n");
            return nullptr;
        }
    }
    // Replaces only the number; the parsed record stays. A reply that does not parse has already
    // returned nullptr, so an override cannot rescue it.
    if (iOverride != 0) {
        iStatusNo = iOverride;
    }
    int iRow = SearchStatusInfo(iKind, iStatusNo);
    if (iRow < 0) {
        // A status without a row of its own falls back to the kind's -1 row. For kReplyKindNone
        // that search succeeds at the latest on the table's end row.
        iRow = SearchStatusInfo(iKind, -1);
    }
    if (iRow < 0) {
        log.Print(L"no status row for kind %d, status %d\n", iKind, iStatusNo);
        return nullptr;
    }
    info.row = StatusInfoTable[iRow];
    ApplyButtonChanges(info.row, dwChannel, dwNetworkFlag, bCommandCapable);
    info.classRow = FindClassRow(info.row.iStatusClass);
    info.profile = m_strProfile;
    log.Print(L"channel 0x%08X kind %d status %d row %d\n", dwChannel, iKind, iStatusNo, iRow);
    return std::make_unique<CPrinterStatus>(info, bCommandCapable);
}
