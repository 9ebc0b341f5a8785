/*
 * Runs a status poll as a plain sequence of library and registry calls. The constructor binds the
 * library's functions, initializes it and opens a channel, stopping at the first step that fails.
 * Poll() calls through the bound pointers without testing them, so Ok() must be true first. The
 * destructor undoes only the steps that succeeded.
 */
#include "BareStatusPoll.h"

namespace {

// A key closed at the end of the scope (the standard library's owner: no code of the project).
struct KeyClose {
    void operator()(HKEY hKey) const { RegCloseKey(hKey); }
};
using Key = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyClose>;

Key OpenKey(HKEY hParent, LPCWSTR lpszPath, REGSAM sam) {
    HKEY hKey = nullptr;
    return Key(RegOpenKeyExW(hParent, lpszPath, 0, sam, &hKey) == ERROR_SUCCESS ? hKey : nullptr);
}

}  // namespace

template <class F>
F BareStatusPoll::Entry(const char* name) const {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(m_module.get(), name)));
}

BareStatusPoll::BareStatusPoll(const std::wstring& library, const std::wstring& printer, DWORD channel)
    : m_module(LoadLibraryW(library.c_str())), m_channel(channel) {
    if (!m_module) return;
    m_pfnInitialize = Entry<PFN_TQInitialize>("TQInitialize");
    m_pfnRelease = Entry<PFN_TQRelease>("TQRelease");
    m_pfnOpen = Entry<PFN_TQOpenChannel>("TQOpenChannel");
    m_pfnClose = Entry<PFN_TQCloseChannel>("TQCloseChannel");
    m_pfnGetStatus = Entry<PFN_TQGetStatus>("TQGetStatus");
    // Leaving here keeps m_initialized false and m_hChannel 0, so the destructor calls none of the
    // possibly null pointers.
    if (!m_pfnInitialize || !m_pfnRelease || !m_pfnOpen || !m_pfnClose || !m_pfnGetStatus) return;
    m_initialized = m_pfnInitialize() == 0;
    if (!m_initialized) return;
    char name[MAX_PATH] = {};
    WideCharToMultiByte(CP_ACP, 0, printer.c_str(), -1, name, MAX_PATH, nullptr, nullptr);
    m_hChannel = m_pfnOpen(TQ_KIND_PRINTER, name, channel);
}

BareStatusPoll::~BareStatusPoll() {
    // The channel closes before the library is released, and m_module unloads the library only
    // after this body has run.
    if (m_hChannel > 0) m_pfnClose(m_hChannel);
    if (m_initialized) m_pfnRelease();
}

bool BareStatusPoll::Poll(const std::wstring& keyPath) {
    int size = 0;
    // A null buffer asks for the size alone; if none is stored, size stays 0 and the poll fails.
    m_pfnGetStatus(m_hChannel, nullptr, &size);
    if (size <= 0) return false;
    m_reply.assign(size, 0);
    if (m_pfnGetStatus(m_hChannel, m_reply.data(), &size) < 0 || size <= 0) return false;
    // The second read may report another size: 40 for a 64-byte buffer cuts the reply to 40, while
    // 80 leaves it at 64.
    m_reply.resize(static_cast<size_t>(size) < m_reply.size() ? size : m_reply.size());

    const Key key = OpenKey(HKEY_CURRENT_USER, keyPath.c_str(), KEY_ALL_ACCESS);
    if (!key) return false;
    const DWORD comStatus = 1;
    const bool ok = RegSetValueExW(key.get(), L"Status", 0, REG_BINARY, m_reply.data(),
                                   static_cast<DWORD>(m_reply.size())) == ERROR_SUCCESS &&
                    RegSetValueExW(key.get(), L"Channel", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&m_channel),
                                   sizeof m_channel) == ERROR_SUCCESS &&
                    RegSetValueExW(key.get(), L"ComStatus", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&comStatus),
                                   sizeof comStatus) == ERROR_SUCCESS;
    // The settings are read but not used, so a missing value or Notify key does not change the
    // result.
    DWORD sound = 0, popup = 0, cb = sizeof sound;
    RegQueryValueExW(key.get(), L"SoundNotifyEnable", nullptr, nullptr, reinterpret_cast<BYTE*>(&sound), &cb);
    if (const Key notify = OpenKey(key.get(), L"Notify", KEY_READ)) {
        cb = sizeof popup;
        RegQueryValueExW(notify.get(), L"001", nullptr, nullptr, reinterpret_cast<BYTE*>(&popup), &cb);
    }
    return ok;
}
