// Window messages, dialog types, timers and control identifiers of the status window.
#pragma once
#include <windows.h>

// Messages of the status window (the status thread's, the command channels' and the progress
// meter's come from their own headers).
#define WM_USERADDJOB (WM_USER + 0x05)        // wParam job option, lParam spooler job id
#define WM_USERDETAIL (WM_USER + 0x06)        // a second start asks for the detail layout
#define WM_USERSHOWPOPUP (WM_USER + 0x07)     // a second start asks for a popup: the window comes forward
#define WM_USERUPDATESTATUS (WM_USER + 0x32)  // wParam call reason, lParam status result
#define WM_SETWAITDLG (WM_USER + 0x46)        // lParam the double-sided prompt's window, or 0
#define WM_WAITDLGERROR (WM_USER + 0x47)      // to the prompt: an error status arrived

// Layouts (dialog types); 0 closes the window.
enum : int {
    KLV_DLGTYPE_CLOSE = 0,
    KLV_DLGTYPE_POPUP = 1,
    KLV_DLGTYPE_DETAIL = 2,
    KLV_DLGTYPE_PROGRESS = 3,
    KLV_DLGTYPE_HIDEPROGRESS = 4,
};

// Call reasons of CDetail::UpdateStatus.
enum : int {
    CALL_REASON_WATCHDOG = 1,
    CALL_REASON_DEVICEID = 2,
    CALL_REASON_STCHANNEL = 3,
    CALL_REASON_STATUS = 4,
};

// Status numbers the window makes up itself.
enum : int {
    STATUS_SEARCHING = 1000,
    STATUS_OFFLINE = 61,
    STATUS_NO_CHANNEL = 16,
    STATUS_COMM_ERROR = 22,
    STATUS_COMM_FAILURE = 21,
};

// Timers of the window.
enum : UINT_PTR { IDT_PROGRESS = 9, IDT_WAIT = 10, IDT_STATUS_FIRST = 11 };

// Resources of the driver's resource library.
enum : UINT {
    IDD_STATUS_WINDOW = 102,
    IDS_KLV_CAPTION = 1100,
    IDS_VERSION_MENU = 1131,
    IDS_MAP_ERROR = 1202,
    IDS_NO_DRIVER_KEY = 1223,
    IDS_RST_FREPLACE = 1233,
    IDS_ERR_TQAPIINUSE = 1234,
    IDS_ERR_OTHERS = 1235,
    IDS_LOCAL_PERIOD = 1340,
    IDS_PAPER_SIZE = 1500,
    IDS_MEDIA_TYPE = 1560,
    IDS_PAUSE = 1602,
    IDS_RESUME = 1603,
    IDS_SHEETS = 1700,
    IDS_MINUTES_LEFT = 1702,
    IDS_SECONDS_LEFT = 1703,
    IDS_LOWINK_TIP = 2201,
    IDS_LOWINK_TIP_HELP = 2202,
    IDS_TIP_COUNT = 2203,
    IDS_TIP_FIRST = 2300,
    IDS_TIP_HELP_FIRST = 2400,
    IDS_BUY_INK = 31299,
    IDI_STATUS_WINDOW = 621,
    IDI_TROUBLE = 631,
    IDI_PAUSED = 640,
    IDB_BANNER = 595,
    IDB_PRINT_FRAME1 = 589,
    IDB_PRINT_FRAME2 = 590,
    IDB_PRINT_FRAME3 = 591,
};

// The system-menu item of the version dialog.
constexpr UINT IDM_VERSION = 912;

// Controls of template 102, by pane.
enum : int {
    // status message pane
    IDC_STATUS_PICTURE = 210,
    IDC_SUB_MESSAGE = 212,
    IDC_TROUBLE_SHOOT_BTN = 215,
    IDC_TIP_LINE = 216,
    IDC_TROUBLE_ICON = 241,
    IDC_JOB_DOCUMENT = 307,
    IDC_STATUS_BANNER = 377,
    IDC_MAIN_MESSAGE = 384,
    // progress pane
    IDC_PRN_DOCUMENT = 300,
    IDC_PRN_SHEETS = 301,
    IDC_PRN_TIME = 302,
    IDC_PRN_ANIMATION = 304,
    IDC_PRN_PROGRESS = 305,
    IDC_PRN_PAPER = 306,
    IDC_PRNSTOP_BTN = 308,
    IDC_PRNPAUSE_BTN = 309,
    IDC_PRNCANCEL_BTN = 310,
    IDC_PRN_BANNER = 378,
    IDC_PRN_BUYINK = 389,
    // tips pane
    IDC_TIP_BTN = 317,
    IDC_TIP_TEXT = 318,
    IDC_TIP_ICON = 319,
    IDC_TIP_HELP_BTN = 320,
    // ink tank pane
    IDC_INK_LABEL_FIRST = 359,
    IDC_INK_TEXT = 311,
    IDC_INK_METER_FIRST = 390,
    IDC_DRAKINFO_BTN = 30600,
    IDC_INK_REMAIN_TEXT = 30601,
    IDC_INK_DETAIL_TEXT = 30602,
    // buttons pane
    IDC_MAIN_BTN = 1,
    IDC_SUB_BTN = 325,
    IDC_BUYINK_LINK = 388,
    // support pane
    IDC_SUPPORT_BTN = 386,
    // sent by a peer: show the service-call error of the printer
    IDC_SERVICE_CALL_ERROR = 91,
    // band markers
    IDC_MARK_SUPPORT = 380,
    IDC_MARK_INKTANK = 385,
    IDC_MARK_BUTTONS = 381,
    IDC_MARK_TIPS = 379,
    IDC_MARK_PROGRESS = 382,
    IDC_MARK_INK_DETAIL = 30603,
};

// Ink meters of the ink tank pane.
constexpr int kInkMeterCount = 6;
