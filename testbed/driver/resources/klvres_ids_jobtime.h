// Resources of the dialogs shown while a job waits (double-sided printing prompt 105,
// paper-saving alert 125) and the status window's support and tip-help texts.
#pragma once

#define IDD_KLV_DOUBLE_SIDES 105
#define IDC_KLV_DS_TEXT 390
#define IDC_KLV_DS_PICTURE 391
#define IDC_KLV_DS_STOP 308
#define IDC_KLV_DS_CONTINUE 309
#define IDS_KLV_DS_TURN_OVER 4000
#define IDB_KLV_DS_TURN_OVER 30500

#define IDD_KLV_SCRAPE 125
#define IDC_KLV_SCRAPE_RESUME 31310
#define IDC_KLV_SCRAPE_STOP 31311
#define IDC_KLV_SCRAPE_MESSAGE1 31312
#define IDC_KLV_SCRAPE_MESSAGE2 31313
#define IDC_KLV_SCRAPE_ALTERNATE 31315
#define IDS_KLV_SCRAPE_ALTERNATE 31316

#define IDS_KLV_SUPPORT_FAILED 1225
#define IDS_KLV_SUPPORT_CAPTION 1609
#define IDS_KLV_SUPPORT_QUESTION 1610
#define IDS_KLV_SUPPORT_QCAPTION 1611
