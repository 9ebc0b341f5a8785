// The sample driver's English resource library and its bitmap library, loaded from the built
// package and lent to the module for one test, as an export lends them for its call.
#pragma once
#include <windows.h>

#include <string>

#include "CModuleOwner.h"

namespace swtest {

class SampleResources {
public:
    SampleResources();
    ~SampleResources();
    SampleResources(const SampleResources&) = delete;
    SampleResources& operator=(const SampleResources&) = delete;
    bool Ok() const { return m_resource.IsLoaded() && m_bitmap.IsLoaded(); }
    HMODULE Resource() const { return m_resource.Get(); }
    // The guide of troubleshooting number n (RCDATA 11010 + n); null when absent.
    HRSRC Guide(int n) const;

private:
    CModuleOwner m_resource;
    CModuleOwner m_bitmap;
};

// Whether a control has the style bits.
bool HasStyle(HWND hWnd, LONG lStyle);
// The push-button kind of a button (BS_PUSHBUTTON or BS_DEFPUSHBUTTON).
LONG ButtonKind(HWND hButton);

}  // namespace swtest
