// A user of the binding tied to one printer (or port) and at most one open channel of it. The
// status and command channels derive from it; other code uses it to test which channels a
// printer offers. The owner closes an open channel (TQReceiveCancel, CloseChannel) before
// deleting the object.
#pragma once
#include "CTqApi.h"

class CTqApiChannel : public CTqApi {
public:
    // Selects the channel at once when the binding is enabled, the kind is 0 or 1 and an id is
    // given; another kind or a disabled binding leaves the object without a name.
    CTqApiChannel(int nKind, LPCWSTR lpszName, DWORD dwChannelId, WORD wMode);
    ~CTqApiChannel() override;

    // 1 selected, 0 not offered with those mode bits, -1 a channel is open or no list.
    int SelectChannel(DWORD dwChannelId, WORD wMode);
    // The channel id of row i of StatusChannelTable (0 for the end row and beyond).
    static DWORD EnumStatusChannel(int i);
    // Opens the selected channel; the handle (0 or less: not open). 0 when nothing is selected.
    int OpenChannel();
    // Closes an open channel; the handle becomes -1.
    void CloseChannel();
    // Fetches the printer's channel list through the binding.
    BOOL TQGetAvailableChannel();

    int GetKind() const { return m_nKind; }
    const CWStr& GetName() const { return m_strName; }
    BOOL IsSelected() const { return m_bSelected; }
    DWORD GetSelectedChannelId() const { return m_SelectedEntry.dwChannelId; }
    WORD GetSelectedMode() const { return m_SelectedEntry.wMode; }
    int GetChannelHandle() const { return m_hChannel; }
    BOOL IsChannelOpen() const { return IsOpenChannelHandle(m_hChannel); }

protected:
    int m_nKind;
    CWStr m_strName;
    const TqChannelEntry* m_pChannelList = nullptr;
    int m_nChannelCount = -1;
    BOOL m_bSelected = FALSE;
    TqChannelEntry m_SelectedEntry{};
    int m_hChannel = -1;
};
