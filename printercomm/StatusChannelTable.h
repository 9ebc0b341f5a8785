// The status channels of a printer in the order in which they are tried, with the kind of
// reply each delivers (kReplyKindBdc or kReplyKindHbm, StatusTables.h).
#pragma once
#include <windows.h>

constexpr DWORD kChannelNetwork = 4;               // printer reached over the network
constexpr DWORD kChannelLocalDefault = 0x10000005; // local status and commands
constexpr DWORD kChannelLocalStatus1 = 0x10010003;
constexpr DWORD kChannelLocalStatus2 = 0x10000003;
constexpr DWORD kChannelShortStatus = 0x02000001;  // replies beginning "hbm"

// The reply kind of a channel; 0 for a channel that is not listed (0 included).
int GetStatusChannelKind(DWORD dwChannel);
