// Resource identifiers of the monitoring preferences (templates 100 and 101), the notification
// list's images and the icons.
#pragma once

#define IDD_PREFERENCES 100
#define IDD_PREFERENCES2 101

#define IDC_PREF_HELP 9
#define IDC_PREF_NOTIFY_LIST 200
#define IDC_PREF_SOUND_ICON 201
#define IDC_PREF_SOUND 202
#define IDC_PREF_DEFAULT 203
#define IDC_PREF_TRAY_PICTURE 204
#define IDC_PREF_ICON_LIST 205
#define IDC_PREF_TRAY 206
#define IDC_PREF_PREVIEW 207
#define IDC_PREF_SHARED 208
#define IDC_PREF_NOTIFY_GROUP 220
#define IDC_PREF_TRAY_GROUP 221
#define IDC_PREF_TEXT1 222
#define IDC_PREF_TEXT2 223
#define IDC_PREF_INKORDER_POPUP 31036
#define IDC_PREF_BANNER 31037
#define IDC_PREF_ENVCHECK 31038

// Pictures of the bitmap library: the notification states (two 16 x 16 images), the tray
// icon previews 502 and 503 (500 and 501 are the icon entry frames), the small icons.
#define IDB_PREF_STATES 400
#define IDB_PREF_PREVIEW1 502
#define IDB_PREF_PREVIEW2 503
#define IDI_PREF_TRAY 611
#define IDI_PREF_SOUND 612
