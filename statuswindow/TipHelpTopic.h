// The help topic of a tip: the tip's help string holds the topic number, decimal or with a
// "0x" prefix hexadecimal.
#pragma once
#include <windows.h>

// "0x" (any case) and hexadecimal digits give that number; a character that is no hexadecimal
// digit makes the topic 0. Any other text is read as a decimal number (_wtoi). Null gives 0.
int ParseHelpTopic(LPCWSTR lpszText);
