// Resource identifiers of ink ordering: the ink-order dialog (140), the cartridge package
// popups (120 version 1, 129 version 2), the print confirmation (121) and their strings,
// bitmaps and ink table.
#pragma once

#define IDD_INKORDER 140
#define IDD_PACKAGE_V1 120
#define IDD_PACKAGE_CONFIRM 121
#define IDD_PACKAGE_V2 129
#define IDR_PACKAGE_INKTABLE 31190

// The ink-order dialog's check box of the low-ink reminder.
#define IDC_INKORDER_ENABLE_POPUP 31036

// Package pictures: the version-1 bitmaps by colour and those the version-2 ink table names.
#define IDB_PACKAGE_BK 31200
#define IDB_PACKAGE_C 31201
#define IDB_PACKAGE_M 31202
#define IDB_PACKAGE_Y 31203
#define IDB_PACKAGE_LGY 31223
#define IDB_PACKAGE_V2_BK 31300
#define IDB_PACKAGE_V2_C 31301
#define IDB_PACKAGE_V2_LGY 31313
