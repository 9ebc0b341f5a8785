/*
 * Answers two questions from the shared model settings and printer information, which must be set
 * before either function is called.
 */
#include "StatusContext.h"
#include "CTqApi.h"
#include "ModuleState.h"
#include "PrinterFunctions.h"

int StatusNationCode() {
    if (!pModelSettings->IsWinNT) {
        return 0;
    }
    const int iNation = GetNation();
    return iNation < 0 ? 0 : iNation;
}

BOOL StatusLocalCommandsPossible() {
    const CWStr strPrinter = pBaseInfo->PrinterName;
    const bool bPrinter = !strPrinter.IsEmpty();
    // The channel kind and the name must be chosen together, both for printer or both for port.
    const CWStr strName = bPrinter ? strPrinter : pBaseInfo->PortName;
    const TqChannelEntry entry =
        CTqApi().OfferedChannel(bPrinter ? TQ_KIND_PRINTER : TQ_KIND_PORT, strName, TQ_CHANNEL_LOCAL, TQ_MODE_COMMAND);
    return entry.dwChannelId == TQ_CHANNEL_LOCAL && (entry.wMode & TQ_MODE_NETWORK) == 0;
}
