// The fixed tables of the status model: reply fields -> status number -> status row -> class.
#pragma once
#include <windows.h>

// Reply kinds of a status channel.
constexpr int kReplyKindNone = 0;  // no channel
constexpr int kReplyKindBdc = 1;   // "@BDC ST" / "@BDC ST2" replies
constexpr int kReplyKindHbm = 2;   // "hbm" short replies

// Match values of StatusCodeTable.
constexpr WORD kMatchAny = 0xFFFE;
constexpr WORD kMatchNoWarning = 0xFFFF;

struct StatusCodeEntry {
    WORD wStatusCode;
    WORD wErrorCode;
    WORD wWarning;
    DWORD dwInkMask;
    int iStatusNo;
};

// Button ids (string ids of the captions).
constexpr UINT IDS_NO_COMMAND = 1600;
constexpr UINT IDS_STOP = 1601;
constexpr UINT IDS_DISCHARGE_PAPER = 1605;
constexpr UINT IDS_INK_CANCEL = 1606;
constexpr UINT IDS_INK_RETURN = 1608;
constexpr UINT IDS_INK_STOPRESET = 1612;
constexpr UINT IDS_INK_OFFLINE_CANCEL = 1614;

struct StatusInfoEntry {
    int iKind;
    int iStatusNo;  // -1: the kind's default row
    int iRealStatusNo;
    int iSimpleStatusNo;
    UINT uMainMessageId;
    UINT uSubMessageId;
    int iStatusClass;
    int iReplaceIndex;  // -1: none
    int iTroubleNo;
    UINT uSoundId;       // 0: none
    UINT uMainButtonId;  // 0: none
    UINT uSubButtonId;   // 0: none
};

struct StatusClassEntry {
    int iStatusClass;
    UINT uDisplayCode;  // 510, 511 or 512
    int iConst;
    UINT uPictureId;    // 750 stands for none
    UINT uBlinkIconId;  // 0: none
    BOOL bPictureFlag;
};

struct WarningBitEntry {
    BYTE bWarningCode;  // 0 ends the table
    DWORD dwBit;
};

struct InkColorOrderEntry {
    BYTE bCartridgeCode;  // 255 ends the table
    BYTE bColorCode;
    int iOrder;
};

extern const StatusCodeEntry StatusCodeTable[29];
extern const StatusInfoEntry StatusInfoTable[29];
extern const StatusClassEntry StatusClassTable[13];
extern const WarningBitEntry WarningBitTable[17];
extern const InkColorOrderEntry InkColorOrderTable[7];
