// Resource identifiers of the help dialogs: troubleshooting (template 103), icon entry
// (template 145) and versions (template 104).
#pragma once

#define IDD_TROUBLESHOOT 103
#define IDD_VERSION 104
#define IDD_ENTRYICON 145

#define IDC_TS_PICTURE 230
#define IDC_TS_TEXT 231
#define IDC_TS_BACK 232
#define IDC_TS_NEXT 233
#define IDC_TS_CLOSE 234

#define IDC_EI_PICTURE 245
#define IDC_EI_TEXT 246
#define IDS_EI_QUESTION 247

#define IDC_VER_DRIVER 289
#define IDC_VER_LAUNCHER 290
#define IDC_VER_LIBRARY 291
#define IDC_VER_TQAPI 292
#define IDC_VER_RECEIVE 293
#define IDC_VER_NOENV1 294
#define IDC_VER_NOENV2 295
#define IDC_VER_TQAPI_LABEL 296
#define IDC_VER_RECEIVE_LABEL 297

// Picture frames: the icon entry question's two, the troubleshooting steps' three.
#define IDB_EI_FRAME0 500
#define IDB_EI_FRAME1 501
#define IDB_TS_FRAME0 520
#define IDB_TS_FRAME1 521
#define IDB_TS_FRAME2 522
