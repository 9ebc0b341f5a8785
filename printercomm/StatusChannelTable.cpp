/*
 * Finds a channel's reply kind by walking a fixed table up to its end row.
 */
#include "StatusChannelTable.h"

namespace {

struct StatusChannelEntry {
    WORD  wKind;       // 0 ends the table
    WORD  wReserved;
    DWORD dwChannel;
};

const StatusChannelEntry kStatusChannels[6] = {
    {1, 0, kChannelNetwork},
    {1, 0, kChannelLocalDefault},
    {1, 0, kChannelLocalStatus1},
    {1, 0, kChannelLocalStatus2},
    {2, 0, kChannelShortStatus},
    {0, 0, 0},
};

}  // namespace

int GetStatusChannelKind(DWORD dwChannel)
{
    // The end row stops the walk before its channel is compared, so looking up channel 0 matches
    // nothing and gives 0.
    for (const StatusChannelEntry* p = kStatusChannels; p->wKind != 0; ++p) {
        if (p->dwChannel == dwChannel) {
            return p->wKind;
        }
    }
    return 0;
}
