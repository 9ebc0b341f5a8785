// Resources of the status window (template 102): its controls, band markers, strings and pictures.
#pragma once

// Numbers the status window's dialog template, controls, bitmaps and icons. klvres_ids.h includes
// this header beside the other topics' headers, so macro names must differ between them, while
// control numbers need to be unique only within one dialog.
#define IDD_KLV_STATUS          102

#define IDC_KLV_STATUS_PICTURE  210
#define IDC_KLV_SUB_MESSAGE     212
#define IDC_KLV_TROUBLE_BTN     215
#define IDC_KLV_TIP_LINE        216
#define IDC_KLV_TROUBLE_ICON    241
#define IDC_KLV_PRN_DOCUMENT    300
#define IDC_KLV_PRN_SHEETS      301
#define IDC_KLV_PRN_TIME        302
#define IDC_KLV_PRN_ANIMATION   304
#define IDC_KLV_PRN_PROGRESS    305
#define IDC_KLV_PRN_PAPER       306
#define IDC_KLV_JOB_DOCUMENT    307
// 308 and 309 are also the two buttons of the double-sided printing prompt, which is a separate
// dialog (105).
#define IDC_KLV_PRN_STOP        308
#define IDC_KLV_PRN_PAUSE       309
#define IDC_KLV_INK_TEXT        311
#define IDC_KLV_TIP_BTN         317
#define IDC_KLV_TIP_TEXT        318
#define IDC_KLV_TIP_ICON        319
#define IDC_KLV_TIP_HELP        320
#define IDC_KLV_SUB_BTN         325
#define IDC_KLV_STATUS_BANNER   377
#define IDC_KLV_PRN_BANNER      378
// The MARK ids are not one range: 379 to 382, then 385 and 30603, with the main message's 384
// between.
#define IDC_KLV_MARK_TIPS       379
#define IDC_KLV_MARK_SUPPORT    380
#define IDC_KLV_MARK_BUTTONS    381
#define IDC_KLV_MARK_PROGRESS   382
#define IDC_KLV_MAIN_MESSAGE    384
#define IDC_KLV_MARK_INKTANK    385
#define IDC_KLV_SUPPORT_BTN     386
#define IDC_KLV_BUYINK          388
#define IDC_KLV_PRN_BUYINK      389
#define IDC_KLV_DRAKINFO_BTN    30600
#define IDC_KLV_INK_REMAIN      30601
#define IDC_KLV_INK_DETAIL      30602
#define IDC_KLV_MARK_INK_DETAIL 30603

// Bitmaps and icons are looked up by type as well as number.
#define IDB_KLV_PRINT_FRAME1    589
#define IDB_KLV_PRINT_FRAME2    590
#define IDB_KLV_PRINT_FRAME3    591
#define IDB_KLV_BANNER          595
#define IDI_KLV_STATUS_WINDOW   621
#define IDI_KLV_TROUBLE         631
#define IDI_KLV_PAUSED          640
