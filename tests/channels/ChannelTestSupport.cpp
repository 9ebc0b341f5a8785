#include "ChannelTestSupport.h"

#include "MessagePump.h"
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
    if (self && uMsg >= WM_USER) {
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

void MessageSink::Pump(DWORD dwMilliseconds) { WaitFor(SIZE_MAX, dwMilliseconds); }

std::vector<PostedMessage> MessageSink::Messages(UINT uMsg) const {
    std::vector<PostedMessage> out;
    for (const PostedMessage& m : m_Messages)
        if (uMsg == 0 || m.uMsg == uMsg) out.push_back(m);
    return out;
}

}  // namespace channeltest
