// Until the printer information and the model settings exist in the support library, the
// status model keeps the few values it reads here.
#include "StatusContext.h"

namespace {
StatusContextValues g_values;
}  // namespace

void SetStatusContext(const StatusContextValues& values)
{
    g_values = values;
}

CWStr StatusPrinterName() { return g_values.strPrinter; }
CWStr StatusPortName() { return g_values.strPort; }
CWStr StatusDriverName() { return g_values.strDriver; }
CWStr StatusModelID() { return g_values.strModel; }
CWStr StatusProfilePath() { return g_values.strProfile; }
CWStr StatusUtilityDllName() { return g_values.strUtility; }
int StatusNationCode() { return 0; }
int ModelInkColorCount() { return g_values.iInkColorNum; }
int ModelSetupUtility() { return g_values.iSetupUtility; }
BOOL StatusLocalCommandsPossible() { return g_values.bLocalCommands; }
