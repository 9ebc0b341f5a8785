// Resource ids of the controls' test resource library (klvtestres.dll).
#pragma once

// Gives the dialogs, controls, bitmaps and the icon the numbers that the resource script and the
// tests must agree on. Each number occurs once; dialogs lie in 101 to 130 and controls from 1000
// upwards.
#define IDD_MODELESS 101
#define IDD_FONT_MSSANS_9 102
#define IDD_FONT_MSSANS_8 103
#define IDD_FONT_HELV_9 104
#define IDD_FONT_TAHOMA_9 105
#define IDD_SIMPLE_CONTROLS 110
#define IDD_INK_METERS 120
#define IDD_TRACK_BARS 130

#define IDC_LABEL 1000
#define IDC_LEVEL_BAR 1001
#define IDC_PICTURE 1002
#define IDC_OWNER_BUTTON 1003
#define IDC_ELLIPSIS 1004
#define IDC_ICON_BAR 1005
#define IDC_TANK 1201
#define IDC_CARTRIDGE 1202
#define IDC_TANK_SMALL 1203
#define IDC_TRACK_LARGE 1301
#define IDC_TRACK_SMALL 1302

#define IDB_HALF_MAGENTA 200
#define IDB_FRAME_RED 30
#define IDB_FRAME_GREEN 31
#define IDB_FRAME_BLUE 32
#define IDB_PALETTE_ORANGE 40
#define IDI_GREEN 300
