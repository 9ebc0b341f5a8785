// Message boxes that switch to right-to-left reading when their texts need it.
#pragma once
#include <windows.h>

// CBaseDlg::RunMessageBox with MB_RTLREADING | MB_RIGHT added when the text or the caption holds
// a right-to-left character: the end of a dialog loop it runs inside closes the box, and its
// answer is then CBaseDlg::kEndedFromOutside.
int RtlMessageBox(HWND hOwner, LPCWSTR lpszText, LPCWSTR lpszCaption, UINT uType);
// The type RtlMessageBox passes on.
UINT RtlMessageBoxType(LPCWSTR lpszText, LPCWSTR lpszCaption, UINT uType);

// TRUE when a character of the text is of the right-to-left type in the system's default
// locale; FALSE for a null or empty text and when the test cannot be made.
BOOL HasRightToLeftChars(LPCWSTR lpszText);
