// What the status window keeps between statuses, against the printer simulator and the job
// simulation: the status value read while another writer changes its size, the sub button of a
// status without one, the focus in the progress layout and the ink meters of a reply without
// cartridge codes.
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CPrnInkName.h"
#include "Screenshot.h"
#include "StatusTables.h"
#include "StatusWindowDefs.h"
#include "StatusWindowFixture.h"
#include "TqApiDefs.h"

namespace swtest {
namespace {

using klvtest::DialogDriver;

std::vector<BYTE> Reply(const std::string& fields) {
    const std::string text = "@BDC ST\r\n" + fields + "\f";
    return {text.begin(), text.end()};
}

// A reply of the local channel, as the status thread stores it.
void WriteStatus(HKEY hKey, const std::vector<BYTE>& reply) {
    const DWORD dwChannel = TQ_CHANNEL_LOCAL;
    RegSetValueExW(hKey, L"Channel", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwChannel), sizeof dwChannel);
    RegSetValueExW(hKey, L"Status", 0, REG_BINARY, reply.data(), static_cast<DWORD>(reply.size()));
}

// The window's status number after one status result read on its thread.
int ReadOneStatus(HWND hDlg, CDetail& detail) {
    SendMessageW(hDlg, WM_RESULT_TQSTATUS, 1, 0);
    const CPrinterStatus* pStatus = detail.GetPrinterStatus();
    return pStatus ? pStatus->GetStatusNo() : -1;
}

TEST_F(StatusWindowTest, StatusValueIsDecodedWithTheSizeOfTheCopyRead) {
    // A short paper-jam reply and a long paper-out reply whose status fields come after 360
    // bytes that name no field: the long one cut to the short one's size ends before its end
    // mark and decodes as neither.
    const std::vector<BYTE> shortReply = Reply(kPaperJam);
    const std::vector<BYTE> longReply = Reply(";" + std::string(360, 'Z') + ";" + kPaperOut);
    Answer("");  // the window's own status thread reads nothing meanwhile
    RunWindow(KLV_DLGTYPE_DETAIL, [&](DialogDriver& d, HWND hDlg, CDetail& detail) {
        HKEY hKey = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, MonitoringKey().c_str(), 0, KEY_SET_VALUE, &hKey));
        int iJam = -1, iOut = -1;
        ASSERT_TRUE(d.OnUiThread(
            [&] {
                WriteStatus(hKey, shortReply);
                iJam = ReadOneStatus(hDlg, detail);
                WriteStatus(hKey, longReply);
                iOut = ReadOneStatus(hDlg, detail);
            },
            30000));
        ASSERT_NE(iJam, iOut);
        klvtest::SaveScreenshot(L"statuswindow_status_read_race.png", hDlg);

        // Another writer changes the value's size all the time while the window reads it.
        std::atomic<bool> bStop{false};
        std::thread writer([&] {
            while (!bStop) {
                WriteStatus(hKey, shortReply);
                WriteStatus(hKey, longReply);
            }
        });
        std::vector<int> statuses;
        for (int iBatch = 0; iBatch < 20; ++iBatch) {
            d.OnUiThread(
                [&] {
                    for (int i = 0; i < 10; ++i) statuses.push_back(ReadOneStatus(hDlg, detail));
                },
                30000);
        }
        bStop = true;
        writer.join();
        RegCloseKey(hKey);
        int iOther = 0;
        for (int iStatus : statuses) iOther += iStatus != iJam && iStatus != iOut;
        EXPECT_EQ(0, iOther) << "of " << statuses.size() << " reads, decoded as neither reply";
        PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    });
}

// The view's sub button and whether button 325 shows.
bool SubButtonShown(HWND hDlg) { return IsWindowVisible(GetDlgItem(hDlg, IDC_SUB_BTN)) != FALSE; }

UINT SubButtonId(DialogDriver& d, CDetail& detail) {
    UINT uId = 0;
    d.OnUiThread([&] { uId = detail.GetView().GetSubButtonId(); });
    return uId;
}

// The paper jam's main button, discharge paper, is on offer.
bool WaitForDischargeButton(DialogDriver& d, CDetail& detail) {
    return PumpUntil(
        [&] {
            UINT uMain = 0;
            d.OnUiThread([&] { uMain = detail.GetView().GetMainButtonId(); });
            return uMain == IDS_DISCHARGE_PAPER;
        },
        9000);
}

// The two moments the window gives the buttons back: after the printer's reply to a command,
// and when a new job starts. A status without a sub button keeps button 325 hidden through both.
// The first job takes the window to the popup layout, which lays the buttons out anew; the next
// job starts in that layout.
TEST_F(StatusWindowTest, SubButtonStaysHiddenWhenTheStatusHasNone) {
    struct Case {
        const char* name;
        const wchar_t* screenshot;
        std::function<void(DialogDriver&, HWND, CDetail&)> giveBack;  // returns once they are given back
    };
    const Case cases[] = {
        {"after the reply", L"statuswindow_sub_button_after_reply.png",
         [](DialogDriver& d, HWND hDlg, CDetail&) {
             DialogDriver::PressButton(hDlg, IDOK);
             ASSERT_TRUE(d.Flush());
             ASSERT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, IDOK)));
             // The reply gives the main button back.
             ASSERT_TRUE(PumpUntil([&] { return IsWindowEnabled(GetDlgItem(hDlg, IDOK)) != FALSE; }, 9000));
         }},
        {"when a new job starts", L"statuswindow_sub_button_new_job.png",
         [](DialogDriver& d, HWND hDlg, CDetail& detail) {
             // The window takes the next job's first progress record.
             SendMessageW(hDlg, WM_USERADDJOB, 1, 42);
             SendMessageW(hDlg, WM_USERADDJOB, 1, 43);
             ASSERT_TRUE(PumpUntil([&] { return Progress(d, detail).dwJobId == 43; }, 9000));
             ASSERT_EQ(KLV_DLGTYPE_POPUP, Layout(d, detail));
         }},
    };
    for (const Case& c : cases) {
        Answer(kPaperJam,
               [](tqsim::SimulatedPrinter& p) { p.Reply(tqsim::TextBytes("pj"), tqsim::TextBytes("pj:01:OK")); });
        ScopedJobs jobs("id=42;doc=Report;steps=3\nid=43;doc=Next;steps=100000;pages=3\n");
        RunWindow(
            KLV_DLGTYPE_DETAIL,
            [&](DialogDriver& d, HWND hDlg, CDetail& detail) {
                ASSERT_TRUE(WaitForDischargeButton(d, detail)) << c.name;
                ASSERT_EQ(0u, SubButtonId(d, detail));
                EXPECT_FALSE(SubButtonShown(hDlg));
                ASSERT_NO_FATAL_FAILURE(c.giveBack(d, hDlg, detail));
                ASSERT_TRUE(d.Flush());
                klvtest::SaveScreenshot(c.screenshot, hDlg);
                EXPECT_EQ(0u, SubButtonId(d, detail));
                EXPECT_FALSE(SubButtonShown(hDlg)) << "an empty sub button " << c.name;
                PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
            },
            {}, Quick());
    }
}

TEST_F(StatusWindowTest, ProgressLayoutPutsTheFocusOnTheTipButton) {
    ScopedJobs jobs("id=42;doc=Report;steps=100000;pages=3\n");
    RunWindow(
        KLV_DLGTYPE_PROGRESS,
        [&](DialogDriver& d, HWND hDlg, CDetail& detail) {
            ASSERT_TRUE(PumpUntil(
                [&] { return Layout(d, detail) == KLV_DLGTYPE_PROGRESS && Progress(d, detail).dwJobId == 42; }, 9000));
            ASSERT_TRUE(d.Flush());
            HWND hFocus = nullptr;
            d.OnUiThread([&] { hFocus = GetFocus(); });
            klvtest::SaveScreenshot(L"statuswindow_progress_focus.png", hDlg);
            EXPECT_EQ(GetDlgItem(hDlg, IDC_TIP_BTN), hFocus)
                << "focus on control " << (hFocus ? GetDlgCtrlID(hFocus) : 0);
            PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
        },
        JobRecord(42, 1), Quick());
}

// The six ink labels the pane shows, and those it gives the codes.
std::vector<std::wstring> InkLabels(HWND hDlg) {
    std::vector<std::wstring> labels;
    for (int i = 0; i < 6; ++i) labels.push_back(DialogDriver::ItemText(hDlg, IDC_INK_LABEL_FIRST + i));
    return labels;
}

std::vector<std::wstring> LabelsOf(const std::vector<WORD>& codes, HMODULE hResource) {
    CPrnInkName names(kPrinter, hResource);
    std::vector<std::wstring> labels;
    for (int i = 0; i < 6; ++i) {
        CWStr label;
        if (!names.GetInkInfoText(codes[i], i, label)) label.Empty();
        labels.push_back(static_cast<LPCWSTR>(label));
    }
    return labels;
}

TEST_F(StatusWindowTest, InkMetersFollowAReplyWithoutCartridgeCodes) {
    const std::vector<std::wstring> withCodes = LabelsOf({1, 3, 6, 4, 0, 0}, m_resource.Get());
    const std::vector<std::wstring> withoutCodes = LabelsOf({0, 0, 0, 0, 0, 0}, m_resource.Get());
    ASSERT_NE(withCodes, withoutCodes);
    Answer("ST:04;IQ:50463C28;INK:0001,0003,0006,0004;");
    RunWindow(KLV_DLGTYPE_DETAIL, [&](DialogDriver&, HWND hDlg, CDetail&) {
        ASSERT_TRUE(PumpUntil([&] { return InkLabels(hDlg) == withCodes; }, 9000));
        klvtest::SaveScreenshot(L"statuswindow_ink_codes.png", hDlg);
        Answer(kReady);
        EXPECT_TRUE(PumpUntil([&] { return InkLabels(hDlg) == withoutCodes; }, 9000))
            << "the meters kept the codes of an earlier reply";
        klvtest::SaveScreenshot(L"statuswindow_ink_no_codes.png", hDlg);
        PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    });
}

}  // namespace
}  // namespace swtest
