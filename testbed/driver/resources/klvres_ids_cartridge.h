// Resource identifiers of the cartridge checks: the cartridge information dialog (106), the
// hidden wait dialog of the checks (107) and the four warning dialogs (132 to 135).
#pragma once

#define IDD_INKINFO 106
#define IDD_DRAKWAIT 107
#define IDD_DRAKWARN1 132
#define IDD_DRAKWARN2 133
#define IDD_DRAKWARN3 134
#define IDD_DRAKWARN4 135

// Cartridge information grid: row r's cells are 30615 + 5r (date), + 1 (name), + 3 (type),
// + 4 (verdict); its icon 420 + r.
#define IDC_INKINFO_ICON0 420
#define IDS_INKINFO_NONE 30690
#define IDS_INKINFO_DATE 30691
#define IDS_INKINFO_GENUINE 30692
#define IDS_INKINFO_FOREIGN 30694
#define IDS_INKINFO_ATSIGN 30696
#define IDS_INKINFO_BLACK0 30780
#define IDS_INKINFO_COLOR0 30800

#define IDC_DRAKWARN_CONFIRM 32102
#define IDC_DRAKWARN_HELP 32103
#define IDC_DRAKWARN_HOWTOBUY 32104
#define IDC_DRAKWARN_TITLE 32110
#define IDC_DRAKWARN_HIDDEN 32111
#define IDC_DRAKWARN_EXTRA1 32112
#define IDC_DRAKWARN_EXTRA2 32113
#define IDC_DRAKWARN_EXTRA3 32114
#define IDC_DRAKWARN_EXTRA4 32115
#define IDC_DRAKWARN_INK0 32900
#define IDS_DRAKWARN_CAPTION 32122
#define IDI_DRAKWARN_BITMAP 32124
