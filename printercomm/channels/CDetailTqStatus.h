// The status window's status channel: polls the printer for as long as the window lives. It
// checks that the printer is the expected model, notices when the status service prints for
// the printer (its file mapping "Z_KSRV_<printer>" holds the service's record) and then takes the service's last
// reply from the monitoring key instead of asking the printer, stores every reply it reads
// in the monitoring key and tells the window to read it from there.
#pragma once
#include <atomic>
#include "CTqStatChannel.h"
#include "CWStr.h"

class CDetailTqStatus : public CTqStatChannel {
public:
    static constexpr int kDefaultLocalPeriod = 5;     // seconds
    static constexpr int kDefaultNetworkPeriod = 30;  // seconds

    CDetailTqStatus(int nKind, LPCWSTR lpszName, StatusThreadPauses pauses = {});
    ~CDetailTqStatus() override;

    // Stores the names given and builds the mapping name "Z_KSRV_" + suffix (every "\" turned
    // into "/"). FALSE while the thread runs, or when the mapping name would not fit 260
    // characters.
    BOOL Initialize(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName, LPCWSTR lpszModelID, LPCWSTR lpszMapSuffix);
    // The owner's periods in seconds; values of 0 or less keep the current ones.
    void SetPollPeriods(int iLocalSeconds, int iNetworkSeconds);

    // The monitoring key's ComStatus as a verdict: 0 -> -1, 1 -> 1, 3 -> -2, 4 -> -3, 5 -> -4,
    // anything else -> 0.
    int GetComStatusResult();
    // The device ID's "MDL:" against the model ID (ignoring case): 1 same, -1 none, -2 another.
    int CheckModelIDFromTQAPI();
    // 1 while printing; the local period without an open channel or on a local channel, the
    // network period on a network channel.
    int GetPollSeconds() const;

    // While printing: 1 when the monitoring key holds a stored reply, else -1. Otherwise the
    // printer's reply is read and stored in the monitoring key with its channel: 1 stored, 0
    // no reply or no key to store it in, -1 or -2 a failed read.
    int GetPrinterStatus() override;
    // The rows of StatusChannelTable.
    DWORD EnumChannel(int i) override;

    BOOL IsPrinting() const { return m_bPrinting.load(); }
    // The window sets the indicator for a popup's first status; the next poll sets it again.
    void SetPrinting(BOOL bPrinting) { m_bPrinting = bPrinting; }
    const CWStr& GetMapName() const { return m_strMapName; }

protected:
    void TqStatusThreadMain() override;

private:
    BOOL ProbePrinting();
    // The verdict of one poll: the communication state while printing, else the model check.
    int PollVerdict(BOOL& bModelConfirmed);
    void PollOnce(BOOL& bModelConfirmed);
    int ReadStoredReply() const;
    int ReadAndStoreReply();

    std::atomic<BOOL> m_bPrinting{FALSE};
    CWStr m_strModelID;
    CWStr m_strPrinterName;
    CWStr m_strPortName;
    CWStr m_strMapName;
    std::atomic<int> m_iLocalPeriod{kDefaultLocalPeriod};
    std::atomic<int> m_iNetworkPeriod{kDefaultNetworkPeriod};
};
