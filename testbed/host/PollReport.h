// One readable line per poll of the polling session: the outputs of PrGetStatus together
// with the status text and ink levels decoded from the reply the library stored in the
// printer's monitoring key.
#pragma once
#include <windows.h>

#include <string>

#include "CModuleOwner.h"
#include "HostPrinter.h"

struct PollResult {
    int result = 0;
    BOOL popup = FALSE, sound = FALSE;
    int printing = 0, realStatus = 0, simpleStatus = 0;
};

class PollReport {
public:
    // Loads the printer's resource library for the status texts (none: numbers only).
    explicit PollReport(const HostPrinter& printer);
    ~PollReport();
    PollReport(const PollReport&) = delete;
    PollReport& operator=(const PollReport&) = delete;

    std::string Line(const std::string& step, const PollResult& poll) const;

private:
    // The status text and ink levels of the reply stored for the printer; empty when none.
    void DescribeStoredReply(std::wstring& text, std::string& inks) const;

    const HostPrinter& m_printer;
    CModuleOwner m_resource;
};

std::string Utf8(const std::wstring& text);
