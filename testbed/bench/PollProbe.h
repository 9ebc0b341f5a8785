// Times the decode inside the library's own poll (PrGetStatus): the library's import of
// GetProcAddress hands it a TQGetStatus that notes when each status read ends, and its import of
// RegOpenKeyExW notes when it opens the printer's monitoring key to store the reply. Between
// the two the poll decodes the reply, so a slower decode in the library moves the figure.
#pragma once
#include <windows.h>

#include "ImportHook.h"

class PollProbe {
public:
    // Installs the probe in the library (before it binds the communication library).
    explicit PollProbe(HMODULE hLibrary);

    bool Ok() const { return m_getProc.Ok() && m_openKey.Ok(); }
    // Forgets the previous poll; call before each poll.
    void Start();
    // Seconds from the end of the last poll's last status read to its store; -1 when the poll
    // read no status or stored none.
    double DecodeSeconds() const;

    // The library's imports that the probe replaces.
    using GetProcHook = klvtest::ImportHook<struct ProbeGetProcTag, decltype(::GetProcAddress)>;
    using OpenKeyHook = klvtest::ImportHook<struct ProbeOpenKeyTag, decltype(::RegOpenKeyExW)>;

private:
    bool m_bReset;  // the probe's state, made before the hooks are in place
    GetProcHook m_getProc;
    OpenKeyHook m_openKey;
};
