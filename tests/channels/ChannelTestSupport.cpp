/*
 * Records the messages posted to a message-only window and reads back the trace log. Messages are
 * delivered while the test pumps: WndProc stores each one and then calls OnMessage, and WaitFor
 * pumps until enough are stored. TraceCapture removes an old log before it switches tracing on, so
 * its counts cover one scope.
 */
#include "ChannelTestSupport.h"

#include <shlobj.h>
#include "CTraceLog.h"
#include "MessagePump.h"
#include "TestSupport.h"
#include "WindowLink.h"

namespace channeltest {

namespace {
const wchar_t kClassName[] = L"KlvChannelTestSink";
}

MessageSink::MessageSink() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClassName;
    RegisterClassW(&wc);
    m_hWnd = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    AttachToWindow(m_hWnd, this);
}

MessageSink::~MessageSink() {
    if (m_hWnd) DestroyWindow(m_hWnd);
}

LRESULT CALLBACK MessageSink::WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    auto* self = AttachedObject<MessageSink>(hWnd);
    // Messages below WM_USER get default handling and are not recorded.
    if (self && uMsg >= WM_USER) {
        // A local copy, so the callback's reference stays valid if m_Messages grows meanwhile.
        const PostedMessage msg{uMsg, wParam, lParam, static_cast<DWORD>(GetMessageTime())};
        self->m_Messages.push_back(msg);
        if (self->OnMessage) self->OnMessage(msg);
        return 0;
    }
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

bool MessageSink::WaitFor(size_t nCount, DWORD dwTimeoutMs, UINT uMsg) {
    return PumpUntil([&] { return Count(uMsg) >= nCount; }, dwTimeoutMs);
}

// SIZE_MAX messages never arrive, so the wait lasts the full time.
void MessageSink::Pump(DWORD dwMilliseconds) { WaitFor(SIZE_MAX, dwMilliseconds); }

std::vector<PostedMessage> MessageSink::Messages(UINT uMsg) const {
    std::vector<PostedMessage> out;
    for (const PostedMessage& m : m_Messages)
        if (uMsg == 0 || m.uMsg == uMsg) out.push_back(m);
    return out;
}

TraceCapture::TraceCapture() {
    const std::wstring path = static_cast<LPCWSTR>(CTraceLog::GetLogPath());
    SHCreateDirectoryExW(nullptr, path.substr(0, path.rfind(L'\\')).c_str(), nullptr);
    DeleteFileW(path.c_str());
    CTraceLog::SetSwitch(TRUE);
}

TraceCapture::~TraceCapture() {
    // Tracing stops before the file is deleted, or a later line could create it again.
    CTraceLog::SetSwitch(FALSE);
    DeleteFileW(CTraceLog::GetLogPath());
}

std::wstring TraceCapture::Text() const {
    // UTF-16 after a byte-order mark.
    const std::vector<uint8_t> bytes = klvtest::ReadFileBytes(static_cast<LPCWSTR>(CTraceLog::GetLogPath()));
    if (bytes.size() < 2) return {};
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
}

size_t TraceCapture::Count(const std::wstring& line) const {
    const std::wstring text = Text();
    size_t n = 0;
    // Goes on behind each match, so overlapping matches count once.
    for (size_t at = text.find(line); at != std::wstring::npos; at = text.find(line, at + line.size())) ++n;
    return n;
}

}  // namespace channeltest
