#include "BareStatusPoll.h"

#include "CRegistryKey.h"

BareStatusPoll::BareStatusPoll(const std::wstring& library, const std::wstring& printer, DWORD channel)
    : m_module(library.c_str()), m_channel(channel) {
    if (!m_module.IsLoaded() || !m_api.Bind(m_module.Get())) return;
    m_initialized = m_api.TQInitialize() == 0;
    if (!m_initialized) return;
    char name[MAX_PATH] = {};
    WideCharToMultiByte(CP_ACP, 0, printer.c_str(), -1, name, MAX_PATH, nullptr, nullptr);
    m_hChannel = m_api.TQOpenChannel(TQ_KIND_PRINTER, name, channel);
}

BareStatusPoll::~BareStatusPoll() {
    if (m_hChannel > 0) m_api.TQCloseChannel(m_hChannel);
    if (m_initialized) m_api.TQRelease();
}

bool BareStatusPoll::Poll(const std::wstring& keyPath) {
    int size = 0;
    m_api.TQGetStatus(m_hChannel, nullptr, &size);
    if (size <= 0) return false;
    m_reply.assign(size, 0);
    if (m_api.TQGetStatus(m_hChannel, m_reply.data(), &size) < 0 || size <= 0) return false;
    m_reply.resize(static_cast<size_t>(size) < m_reply.size() ? size : m_reply.size());

    CRegistryKey key(HKEY_CURRENT_USER, keyPath.c_str(), FALSE, KEY_ALL_ACCESS);
    if (!key.IsOpen()) return false;
    RegSetValueExW(key.GetHandle(), L"Status", 0, REG_BINARY, m_reply.data(), static_cast<DWORD>(m_reply.size()));
    key.SetDWORD(L"Channel", m_channel);
    key.SetDWORD(L"ComStatus", 1);
    DWORD sound = key.QueryDWORD(L"SoundNotifyEnable", 0);
    CRegistryKey notify(key.GetHandle(), L"Notify", FALSE, KEY_READ);
    DWORD popup = notify.IsOpen() ? notify.QueryDWORD(L"001", 0) : 0;
    return (sound | popup | 1) != 0;
}
