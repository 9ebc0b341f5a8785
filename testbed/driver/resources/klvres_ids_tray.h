// Resources of the tray program in the sample driver's libraries: its popup menu, its three
// icons, and the texts and pictures of the driver's menu items (command ids 920 to 998).
#pragma once

#define IDR_TRAY_MENU 801
#define IDM_TRAY_STATUS 900
#define IDM_TRAY_PREFERENCES 901
#define IDI_TRAY_ICON_0 700
#define IDI_TRAY_ICON_1 701
#define IDI_TRAY_ICON_2 702
#define IDM_TRAY_INKORDER 920
#define IDM_TRAY_NOZZLE 921
#define IDM_TRAY_CLEANING 922
#define IDM_TRAY_DRIVER_UPDATE 923
#define IDM_TRAY_MANUAL 924
#define IDM_TRAY_AUTO_CLEANING 925
#define IDM_TRAY_SETUP 926
