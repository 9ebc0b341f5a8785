// Resource identifiers of the agent wait dialog (template 111) and of the shared-printer
// monitoring's message.
#pragma once

#define IDD_AGENTWAIT 111
#define IDC_AGENTWAIT_TEXT 222

#define IDS_PREFERENCES_CAPTION 1360
#define IDS_SHARED_NWLINK 1226
#define IDS_AGENTWAIT_TEXT 3003
