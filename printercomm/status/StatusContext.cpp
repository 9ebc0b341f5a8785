#include "StatusContext.h"
#include "CTqApi.h"
#include "ModuleState.h"
#include "PrinterFunctions.h"

namespace {

CWStr InfoText(CWStr CBaseInfo::*pField) { return pBaseInfo != nullptr ? pBaseInfo->*pField : CWStr(); }

}  // namespace

CWStr StatusPrinterName() { return InfoText(&CBaseInfo::PrinterName); }
CWStr StatusDriverName() { return InfoText(&CBaseInfo::DriverName); }
CWStr StatusModelID() { return InfoText(&CBaseInfo::ModelID); }
CWStr StatusProfilePath() { return InfoText(&CBaseInfo::ProfileName); }
CWStr StatusUtilityDllName() { return InfoText(&CBaseInfo::UtilityDllName); }

int StatusNationCode() {
    if (pModelSettings == nullptr || !pModelSettings->IsWinNT) {
        return 0;
    }
    const int iNation = GetNation();
    return iNation < 0 ? 0 : iNation;
}

int ModelInkColorCount() {
    return pModelSettings != nullptr ? pModelSettings->InkColorNum : CModelSettings().InkColorNum;
}

int ModelSetupUtility() { return pModelSettings != nullptr ? pModelSettings->SetupUtility : 0; }

BOOL StatusLocalCommandsPossible() {
    const CWStr strPrinter = StatusPrinterName();
    const bool bPrinter = !strPrinter.IsEmpty();
    const CWStr strName = bPrinter ? strPrinter : InfoText(&CBaseInfo::PortName);
    const TqChannelEntry entry =
        CTqApi().OfferedChannel(bPrinter ? TQ_KIND_PRINTER : TQ_KIND_PORT, strName, TQ_CHANNEL_LOCAL, TQ_MODE_COMMAND);
    return entry.dwChannelId == TQ_CHANNEL_LOCAL && (entry.wMode & TQ_MODE_NETWORK) == 0;
}
