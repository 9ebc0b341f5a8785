// Times the decode inside the library's own poll (PrGetStatus): the library's import of
// GetProcAddress hands it a TQGetStatus that notes when each status read ends, and its import of
// RegOpenKeyExW notes when it opens the printer's monitoring key to store the reply. Between
// the two the poll decodes the reply, so a slower decode in the library moves the figure.
#pragma once
#include <windows.h>

class PollProbe {
public:
    // Installs the probe in the library (before it binds the communication library).
    explicit PollProbe(HMODULE hLibrary);
    ~PollProbe();
    PollProbe(const PollProbe&) = delete;
    PollProbe& operator=(const PollProbe&) = delete;

    bool Ok() const { return m_bOk; }
    // Forgets the previous poll; call before each poll.
    void Start();
    // Seconds from the end of the last poll's last status read to its store; -1 when the poll
    // read no status or stored none.
    double DecodeSeconds() const;

private:
    HMODULE m_hLibrary;
    bool m_bOk = false;
};
