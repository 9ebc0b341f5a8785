// The maker's bidirectional library as the system calls it: the channel-list record, the
// entry points' types, the channel ids and mode bits, and the result codes of the
// communication path.
#pragma once
#include <windows.h>

#include <cstdint>

#include "CRegistryKey.h"

// One entry of the channel list that TQGetAvailableChannel fills (the library's layout).
#pragma pack(push, 1)
struct TqChannelEntry {
    DWORD dwChannelId;
    WORD wMode;
    WORD wReserved;
};
#pragma pack(pop)
static_assert(sizeof(TqChannelEntry) == 8, "the library writes 8-byte entries");

// Entry points; names are 8-bit texts in the system code page; kind 1 = printer name, 0 = port.
using PFN_TQInitialize = int(WINAPI*)();
using PFN_TQRelease = int(WINAPI*)();
using PFN_TQGetDeviceID = int(WINAPI*)(int nKind, LPCSTR lpszName, LPSTR lpBuffer, int* pnSize);
using PFN_TQGetAvailableChannel = int(WINAPI*)(int nKind, LPCSTR lpszName, TqChannelEntry* pEntries, int* pnSize);
using PFN_TQOpenChannel = int(WINAPI*)(int nKind, LPCSTR lpszName, DWORD dwChannelId);
using PFN_TQCloseChannel = int(WINAPI*)(int hChannel);
using PFN_TQSetOption = int(WINAPI*)(int hChannel, int nOption, void* pValue, int nSize);
using PFN_TQGetOption = int(WINAPI*)(int hChannel, int nOption, void* pValue, int* pnSize);
using PFN_TQReceiveCancel = int(WINAPI*)(int hChannel);
using PFN_TQGetStatus = int(WINAPI*)(int hChannel, LPBYTE lpBuffer, int* pnSize);
using PFN_TQReceive = int(WINAPI*)(int hChannel, LPBYTE lpBuffer, int* pnSize, int nWaitMs);
using PFN_TQSend = int(WINAPI*)(int hChannel, const BYTE* lpData, int nLength);

// The twelve entry points, bound by name in this order.
struct TqApiFunctionTable {
    PFN_TQInitialize TQInitialize = nullptr;
    PFN_TQRelease TQRelease = nullptr;
    PFN_TQGetDeviceID TQGetDeviceID = nullptr;
    PFN_TQGetAvailableChannel TQGetAvailableChannel = nullptr;
    PFN_TQOpenChannel TQOpenChannel = nullptr;
    PFN_TQCloseChannel TQCloseChannel = nullptr;
    PFN_TQSetOption TQSetOption = nullptr;
    PFN_TQGetOption TQGetOption = nullptr;
    PFN_TQReceiveCancel TQReceiveCancel = nullptr;
    PFN_TQGetStatus TQGetStatus = nullptr;
    PFN_TQReceive TQReceive = nullptr;
    PFN_TQSend TQSend = nullptr;

    // Looks the entry points up; FALSE, with every entry null, when one is missing.
    BOOL Bind(HMODULE hModule);
    BOOL IsComplete() const;
};

// Name kinds.
constexpr int TQ_KIND_PORT = 0;
constexpr int TQ_KIND_PRINTER = 1;

// Channel ids and mode bits.
constexpr DWORD TQ_CHANNEL_NETWORK = 4;
constexpr DWORD TQ_CHANNEL_LOCAL = 0x10000005;
constexpr DWORD TQ_CHANNEL_LOCAL_STATUS = 0x10010003;
constexpr DWORD TQ_CHANNEL_LOCAL_STATUS2 = 0x10000003;
constexpr DWORD TQ_CHANNEL_HBM = 0x02000001;
constexpr WORD TQ_MODE_STATUS = 4;
constexpr WORD TQ_MODE_COMMAND = 3;
constexpr WORD TQ_MODE_NETWORK = 0x8000;

// The status channels in the order they are tried, with the kind of reply each delivers
// (1 = "@BDC" reply, 2 = "hbm" reply); a row (0, 0) ends it.
struct StatusChannelRow {
    WORD wReplyKind;
    WORD wReserved;
    DWORD dwChannelId;
};
inline constexpr StatusChannelRow StatusChannelTable[6] = {
    {1, 0, TQ_CHANNEL_NETWORK},       {1, 0, TQ_CHANNEL_LOCAL}, {1, 0, TQ_CHANNEL_LOCAL_STATUS},
    {1, 0, TQ_CHANNEL_LOCAL_STATUS2}, {2, 0, TQ_CHANNEL_HBM},   {0, 0, 0},
};

// The entry of a channel list for the id when it has all the mode bits, else an empty entry.
// Only the first entry with the id counts.
inline TqChannelEntry FindOfferedChannel(const TqChannelEntry* pList, int nCount, DWORD dwChannelId, WORD wMode) {
    for (int i = 0; i < nCount; ++i) {
        if (pList[i].dwChannelId == dwChannelId) {
            return (pList[i].wMode & wMode) == wMode ? pList[i] : TqChannelEntry{};
        }
    }
    return TqChannelEntry{};
}

// Result codes of the communication path.
constexpr int TQ_ERR_GENERAL = -1;        // not enabled, no name, no list, channel already open
constexpr int TQ_ERR_SIZE_RETURNED = -4;  // the library returned a size
constexpr int TQ_ERR_NO_DATA = -10;       // nothing arrived within the wait
constexpr int TQ_ERR_NO_BINDING = -15;    // no binding object behind the user
constexpr int TQ_ERR_NOT_OPEN = -16;      // no channel open for a send
constexpr int TQ_ERR_STATUS_READ = -17;   // distinct status-read error
constexpr int TQ_ERR_EXCEPTION = -99;     // an exception escaped a guarded call

// The most bytes a device ID, channel list or status reply may take: a library that asks for
// more is not believed. A status reply is stored in the printer's monitoring key for readers
// that take it back whole, so the bound is that of a registry value.
constexpr int TQ_MAX_ANSWER_SIZE = static_cast<int>(kMaxRegistryValueBytes);

// A channel handle of 0 or less is never an open channel.
inline bool IsOpenChannelHandle(int hChannel) { return hChannel > 0; }
