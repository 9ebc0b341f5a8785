/*
 * Derives two facts from the shared settings: a nation code, and whether a local command channel
 * can be had.
 */
#include "StatusContext.h"
#include "CTqApiChannel.h"
#include "ModuleState.h"
#include "PrinterFunctions.h"

int StatusNationCode() {
    if (!pModelSettings->IsWinNT) {
        return 0;
    }
    const int iNation = GetNation();
    // A negative result from GetNation becomes 0 here.
    return iNation < 0 ? 0 : iNation;
}

BOOL StatusLocalCommandsPossible() {
    const CWStr strPrinter = pBaseInfo->PrinterName;
    const bool bPrinter = !strPrinter.IsEmpty();
    const CWStr strName = bPrinter ? strPrinter : pBaseInfo->PortName;
    // A temporary channel used only as a probe; the port name serves when there is no printer
    // name.
    CTqApiChannel channel(bPrinter ? TQ_KIND_PRINTER : TQ_KIND_PORT, strName, TQ_CHANNEL_LOCAL, TQ_MODE_COMMAND);
    return channel.IsSelected() && (channel.GetSelectedMode() & TQ_MODE_NETWORK) == 0;
}
