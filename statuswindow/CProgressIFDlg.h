// Base of the dialogs shown while a print job waits for the user (double-sided printing, paper
// saving): a modeless dialog with its own loop that takes over the progress meter's notices
// while it is open and gives them back to the status window when it ends. DoModal answers 1
// when the user chose to go on and 2 when the dialog ended for another reason (the job moved
// on, was stopped, or an error status arrived).
#pragma once
#include <windows.h>

#include <memory>

#include "CBaseDlg.h"
#include "CTqStatChannel.h"
#include "CWStr.h"

class CProgressMeter;

class CProgressIFDlg : public CBaseDlg {
public:
    ~CProgressIFDlg() override = default;

    int Run() override { return RunModeless(); }
    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

    // 1 at once without a meter, a name or a job; else runs the dialog for the wait reason and
    // returns what End gave (CBaseDlg::kEndedFromOutside when the status window's loop ends
    // meanwhile). iNameKind: 1 printer name, 0 port name. A dialog that asks for a
    // status channel first opens one for the name: 1 without a dialog when it cannot.
    virtual int DoModal(DWORD dwWaitReason, CProgressMeter* pMeter, int iNameKind, LPCWSTR lpszName, DWORD dwJobId);
    // The status window that gets the notices back and the reposted wait notices.
    void SetStatusWindow(HWND hStatusWindow) { m_hStatusWindow = hStatusWindow; }

protected:
    // bStatusChannel: the dialog reads the printer's status once while it shows, on a channel
    // of its own whose thread waits the pauses given.
    CProgressIFDlg(WORD wTemplateId, HWND hParent, BOOL bStatusChannel = FALSE, StatusThreadPauses pauses = {});

    // Gives the notices back to the previous window, ends and releases the status channel,
    // then ends the loop with the result.
    virtual void End(int iResult);
    virtual BOOL OnInitDialog();
    // The meter's own notices: a status, and a wait that the dialog hands on.
    virtual void OnProgressIFStatus();
    virtual void OnProgressIFWait();
    // The status channel's reports (only those of its own thread): no channel ends with 1; a
    // status read (wParam 1: the reply is the channel's result) is the dialog's to judge.
    virtual void OnResultTQStChannel(WPARAM wParam);
    virtual void OnResultTQStatus(WPARAM wParam);
    const CTqStatChannel* StatusChannel() const { return m_pStatusChannel.get(); }
    // Makes this dialog the meter's notice window; FALSE when the meter has no wait reason.
    BOOL TakeNotices();
    // Hands the meter's wait notice on to the status window: after End, so that the notices
    // are the status window's again and it takes the notice as the meter's own.
    void HandOnWait() const;
    // Brings the dialog to the front once (BringToFront) and shows it.
    void ShowInFront() const;
    void DisableItems(int iFirst, int iSecond) const;

    HWND m_hPrevNoticeWindow = nullptr;
    BOOL m_bNoticesTaken = FALSE;
    DWORD m_dwWaitReason = 0;
    CProgressMeter* m_pMeter = nullptr;
    int m_iNameKind = 1;
    CWStr m_strName;
    DWORD m_dwJobId = 0;
    HWND m_hStatusWindow = nullptr;
    BOOL m_bEnded = FALSE;

private:
    // A progress notice: only one the meter posted counts.
    void OnProgressNotice(UINT uMsg);
    // Creates and opens the status channel for the name; FALSE when it cannot.
    BOOL OpenStatusChannel();
    void ReleaseChannel();

    const BOOL m_bNeedsStatusChannel;
    const StatusThreadPauses m_ChannelPauses;
    std::unique_ptr<CTqStatChannel> m_pStatusChannel;
};
