// The tray program's application object: reads the options, binds the driver's registry
// library, waits, creates the frame and decides whether the message loop runs.
#pragma once
#include <windows.h>

#include <memory>

#include "CMainFrame.h"
#include "CTrayCmdInfo.h"

class CTrayIconApp {
public:
    // The presence question of the start and of the frame (CMainFrame::SetPresenceProbe).
    explicit CTrayIconApp(const TrayTimings& timings = {}, CMainFrame::PresenceProbe pfnPresence = GetPrinterPresence)
        : m_timings(timings), m_pfnPresence(pfnPresence) {}

    // TRUE when the window runs and the message loop is to follow.
    BOOL InitInstance(LPCWSTR lpszCommandLine, HINSTANCE hInstance);
    // Removes the printer's logon entry (by its name, or, without one, the entry naming the
    // command file), when it is the system's own.
    static void DeleteStartupReg(LPCWSTR lpszPrinter, LPCWSTR lpszCommandFile);

    CMainFrame* Frame() const { return m_frame.get(); }
    const CTrayCmdInfo& Options() const { return m_cmd; }
    // Ends the frame (tear-down).
    void Close();

private:
    TrayTimings m_timings;
    CMainFrame::PresenceProbe m_pfnPresence;
    CTrayCmdInfo m_cmd;
    std::unique_ptr<CMainFrame> m_frame;
};
