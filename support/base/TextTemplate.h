// Message templates from the registry or a resource library hold "%s" placeholders for texts.
// They are filled by literal substitution, never used as a printf format.
#pragma once
#include <windows.h>

#include <initializer_list>

#include "CWStr.h"

// The template with its "%s" placeholders replaced by the texts in order (a null text counts as
// empty). Placeholders beyond the texts become empty; every other character, "%" included,
// stays as it is.
CWStr FillPlaceholders(LPCWSTR lpszTemplate, std::initializer_list<LPCWSTR> texts);
