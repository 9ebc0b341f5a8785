// The help of a tip: the tip's help string holds the topic number, decimal or with a "0x"
// prefix hexadecimal; the help file's name chooses HTML Help or WinHelp.
#pragma once
#include <windows.h>

// "0x" (any case) and hexadecimal digits give that number; a character that is no hexadecimal
// digit makes the topic 0. Any other text is read as a decimal number (_wtoi). Null gives 0.
int ParseHelpTopic(LPCWSTR lpszText);

// TRUE when the path's first '.' starts ".chm" (any case): the file opens in HTML Help, any
// other in WinHelp. A dot in a folder name before the file's own therefore means WinHelp.
BOOL IsHtmlHelpFile(LPCWSTR lpszPath);
