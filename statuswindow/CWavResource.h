// The library the status sounds of the printer's model are played from: the profile's
// language section names a WAVRES library in the driver's install folder, else the resource
// library serves (and is never freed here).
#pragma once
#include <windows.h>

#include "CModuleOwner.h"
#include "CWStr.h"

class CWavResource {
public:
    // Finds and loads the sound module for the model of the module's printer information.
    explicit CWavResource(LPCWSTR lpszModelID);
    virtual ~CWavResource() = default;
    CWavResource(const CWavResource&) = delete;
    CWavResource& operator=(const CWavResource&) = delete;

    BOOL IsLoaded() const { return m_bLoaded; }
    HMODULE GetModule() const { return m_hModule; }
    // TRUE when the module is a WAVRES library loaded here (freed with the object).
    BOOL IsOwnLibrary() const { return m_library.IsLoaded(); }
    // The result of the last PlaySoundW, kept for the window's end.
    BOOL m_bLastPlayResult = FALSE;

private:
    CWStr m_strProfile;
    CWStr m_strLanguageSection;
    CWStr m_strInstallPath;
    CModuleOwner m_library;  // the WAVRES library when one is loaded
    HMODULE m_hModule = nullptr;
    BOOL m_bLoaded = FALSE;
};
