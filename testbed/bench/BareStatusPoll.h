// The least a poll must do, written out with Win32 calls only (none of the project's own code):
// two status reads from the printer's communication library, one open of the printer's known
// monitoring key, the writes of Status, Channel and ComStatus, and the reads of the
// notification settings.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "TqApiDefs.h"

class BareStatusPoll {
public:
    // Loads the communication library by path and opens its status channel to the printer.
    BareStatusPoll(const std::wstring& library, const std::wstring& printer, DWORD channel);
    ~BareStatusPoll();
    BareStatusPoll(const BareStatusPoll&) = delete;
    BareStatusPoll& operator=(const BareStatusPoll&) = delete;

    bool Ok() const { return m_hChannel > 0; }
    // One poll against the monitoring key at the path; false when a step fails.
    bool Poll(const std::wstring& keyPath);
    const std::vector<BYTE>& Reply() const { return m_reply; }

private:
    template <class F>
    F Entry(const char* name) const;

    struct ModuleFree {
        void operator()(HMODULE hModule) const { FreeLibrary(hModule); }
    };
    std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleFree> m_module;
    PFN_TQInitialize m_pfnInitialize = nullptr;
    PFN_TQRelease m_pfnRelease = nullptr;
    PFN_TQOpenChannel m_pfnOpen = nullptr;
    PFN_TQCloseChannel m_pfnClose = nullptr;
    PFN_TQGetStatus m_pfnGetStatus = nullptr;
    bool m_initialized = false;
    int m_hChannel = 0;
    DWORD m_channel;
    std::vector<BYTE> m_reply;
};
