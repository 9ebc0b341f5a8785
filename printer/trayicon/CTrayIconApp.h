// The tray program's application object: reads the options, binds the driver's registry
// library, waits, creates the frame and decides whether the message loop runs.
#pragma once
#include <windows.h>

#include <memory>

#include "CMainFrame.h"
#include "CTrayCmdInfo.h"

class CTrayIconApp {
public:
    explicit CTrayIconApp(const TrayTimings& timings = {}) : m_timings(timings) {}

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
    void CompleteModel();

    TrayTimings m_timings;
    CTrayCmdInfo m_cmd;
    std::unique_ptr<CMainFrame> m_frame;
};
