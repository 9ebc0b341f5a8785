/*
 * Formats one poll as a text line. When the poll got a reply, the line also carries the message
 * and ink levels, decoded from the copy of that reply in the current user's registry, so the poll
 * has to run before Line. The resource library is lent to the decoding code for as long as the
 * PollReport lives. The report keeps a reference to the HostPrinter, which must outlive it.
 */
#include "PollReport.h"

#include <cstdio>
#include <ctime>
#include <vector>

#include "CPrinterStatus.h"
#include "CStatusInfo.h"
#include "ModuleState.h"
#include "MonitorTargetKey.h"

namespace {

// Asks for the size first, then reads. A missing value, a type the flags exclude, or a value that
// grew between the two calls gives an empty vector.
std::vector<BYTE> ReadValue(const wchar_t* key, const wchar_t* name, DWORD flags) {
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, key, name, flags, nullptr, nullptr, &size) != ERROR_SUCCESS) return {};
    std::vector<BYTE> data(size);
    if (RegGetValueW(HKEY_CURRENT_USER, key, name, flags, nullptr, data.data(), &size) != ERROR_SUCCESS) return {};
    // The second call sets size to the bytes really read, which can be fewer than were allocated.
    data.resize(size);
    return data;
}

std::string InkText(const PrinterStatusData& data) {
    std::string inks;
    // The count comes from the decoded reply, so kMaxInks bounds the index as well.
    for (int i = 0; i < data.bInkCount && i < kMaxInks; ++i) {
        BYTE level = data.bRemainingInk[i];
        char item[16];
        // Up to 100 is a percentage. Levels of 80 and kInkNotAvailable give "80% n/a"; another
        // value above 100 shows as "--".
        if (level <= 100)
            snprintf(item, sizeof item, "%s%u%%", inks.empty() ? "" : " ", level);
        else
            snprintf(item, sizeof item, "%s%s", inks.empty() ? "" : " ", level == kInkNotAvailable ? "n/a" : "--");
        inks += item;
    }
    return inks;
}

}  // namespace

std::string Utf8(const std::wstring& text) {
    // The length is passed explicitly, so no terminator is counted; empty text gives 0 and an
    // empty string.
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

PollReport::PollReport(const HostPrinter& printer) : m_printer(printer) {
    if (!printer.resourcePath.empty()) m_resource = CModuleOwner(printer.resourcePath.c_str());
    if (m_resource.IsLoaded()) LendResourceModules(m_resource.Get(), nullptr);
}

PollReport::~PollReport() {
    // The destructor body runs before m_resource is destroyed, so the lent module is withdrawn
    // while it is still loaded.
    if (m_resource.IsLoaded()) RestoreResourceModules();
}

// Each early return leaves both outputs as the caller set them, and either one can be filled
// without the other.
void PollReport::DescribeStoredReply(std::wstring& text, std::string& inks) const {
    wchar_t key[MAX_PATH] = {};
    if (GetTargetPrnKey(m_printer.name.c_str(), 0, key, MAX_PATH) != 0) return;
    std::vector<BYTE> reply = ReadValue(key, L"Status", RRF_RT_REG_BINARY);
    std::vector<BYTE> channel = ReadValue(key, L"Channel", RRF_RT_REG_DWORD);
    // The size check must come before the channel bytes are read as a DWORD.
    if (reply.empty() || channel.size() != sizeof(DWORD)) return;
    DWORD dwChannel = *reinterpret_cast<const DWORD*>(channel.data());
    CStatusInfo info;
    std::unique_ptr<CPrinterStatus> status =
        info.CreateStatusObject(dwChannel, reply.data(), static_cast<int>(reply.size()), 0, 0, 0);
    if (!status) return;
    CWStr message;
    if (status->GetMainMessage(message) > 0) text = static_cast<LPCWSTR>(message);
    PrinterStatusData data{};
    if (status->GetStatusBuffer(&data)) inks = InkText(data);
}

std::string PollReport::Line(const std::string& step, const PollResult& poll) const {
    std::wstring text;
    std::string inks;
    if (poll.result == 1 && poll.realStatus != 0) {
        DescribeStoredReply(text, inks);
    } else if (poll.result == 1) {
        text = L"no reply: communication error";
    } else {
        text = poll.result == 0 ? L"no data" : L"busy";
    }
    char clock[16];
    time_t now = time(nullptr);
    strftime(clock, sizeof clock, "%H:%M:%S", localtime(&now));
    char line[512];
    // The column widths count UTF-8 bytes, not characters, and a line longer than the buffer is
    // cut.
    snprintf(line, sizeof line, "%s  %-22s status %3d simple %3d  %-28s ink %-18s popup %-3s sound %s", clock,
             step.c_str(), poll.realStatus, poll.simpleStatus, Utf8(text).c_str(), inks.empty() ? "-" : inks.c_str(),
             poll.popup ? "yes" : "no", poll.sound ? "yes" : "no");
    return line;
}
