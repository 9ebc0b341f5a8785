// The tray program's option record. The library fills it and writes it as a command
// file (one switch per line, UTF-16 LE without byte-order mark); the tray program
// parses its command line and the command files it names back into it.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "CWStr.h"

class CTrayCmdInfo {
public:
    CTrayCmdInfo();
    virtual ~CTrayCmdInfo();
    CTrayCmdInfo(const CTrayCmdInfo&) = delete;
    CTrayCmdInfo& operator=(const CTrayCmdInfo&) = delete;

    // Writer.
    void Clear();
    BOOL Build(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName, LPCWSTR lpszModelID);
    BOOL MakeTempFileName();
    BOOL WriteFile();
    BOOL DeleteCmdFile(LPCWSTR lpszFile);

    // Reader: Parse works on the text set with SetText (first the program's command line).
    void SetText(LPCWSTR lpszText);
    BOOL Parse();
    int NextToken(int iIndex, LPWSTR lpszName, LPWSTR lpszValue) const;
    void ParseSwitch(LPCWSTR lpszName, LPCWSTR lpszValue);
    // The tray program's completion of the options: driver and port from the spooler when
    // either is missing, the model ID from the driver definitions when it is missing.
    // Parse runs it at its end when the support library serves the tray program.
    void CompleteOptions();
    // The value of the first switch of that name in the held text (letter case ignored);
    // empty when there is none.
    CWStr FindSwitchValue(LPCWSTR lpszName) const;

    // Buffers of NextToken's outputs, in characters.
    static constexpr int kTokenChars = 260;

    CWStr m_szTempFolder;
    int m_fRemove = 0, m_fS = 0, m_fE = 0, m_fC = 0, m_fU = 0;
    CWStr m_szPrinterName, m_szDriverName, m_szPortName, m_szModelID;
    CWStr m_szCmdFilePath;
    CWStr m_szFileName;
    CWStr m_szJob, m_szZvm;
    int m_fIconInstall = 0, m_IconFrom = 0, m_fSpl = 0;
    CWStr m_szHwnd;   // written as /HWND
    int m_nHwnd = 0;  // read from /HWND
    int m_fDp = 0, m_fA = 0;
    CWStr m_szT, m_szL, m_szN, m_szIC;
    CWStr m_szCN;
    int m_fAsmrt = 0;
    CWStr m_szTC;
    int m_fPpop = 0;
    CWStr m_szX, m_szPS;
    int m_fBsr = 0;
    CWStr m_szRP;
    int m_fTd = 0;

private:
    BOOL ParseText(std::vector<std::wstring>& reading);
    BOOL FollowCommandFile(const CWStr& file, std::vector<std::wstring>& reading);

    CWStr m_szText;
};
