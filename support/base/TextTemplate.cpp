/*
 * Copies the template in one pass, so a "%s" inside an inserted text is not expanded again: "%s:
 * %d" with "A" gives "A: %d".
 */
#include "TextTemplate.h"

#include <string>

CWStr FillPlaceholders(LPCWSTR lpszTemplate, std::initializer_list<LPCWSTR> texts) {
    if (!lpszTemplate) return CWStr();
    std::wstring out;
    auto next = texts.begin();
    for (LPCWSTR p = lpszTemplate; *p; ++p) {
        if (p[0] == L'%' && p[1] == L's') {
            if (next != texts.end()) {
                if (*next) out += *next;
                ++next;
            }
            ++p;
        } else {
            out += *p;
        }
    }
    return CWStr(out.c_str());
}
