/*
 * Takes the package picture straight from the colour row's bitmap id, without an ink table.
 */
#include "CMainFrame.h"

#include "CTraceLog.h"

namespace inkorder {

BOOL CMainFrame::SelectInkInfo() {
    CTraceLog log(L"CMainFrame::SelectInkInfo() : start");
    PackageColor row;
    if (!ReadPackageColor(row, log)) return FALSE;
    m_wBitmapId = row.wBitmapId;
    return TRUE;
}

}  // namespace inkorder
