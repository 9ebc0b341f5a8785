// The troubleshooting dialog on the sample driver's guides: the buttons of each step, the
// picture frames, Back and Next at the ends, the title, and malformed or missing guides.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "CTroubleShootDlg.h"
#include "DialogDriver.h"
#include "SampleResources.h"
#include "Screenshot.h"

namespace swtest {
namespace {

using klvtest::DialogDriver;

// What a step shows: per button whether it is visible and enabled, and which is the default.
struct StepView {
    std::wstring text;
    bool picture;
    bool closeShown, backEnabled, nextShown, nextEnabled, okShown;
    // Control ID of the one button drawn as the default, or 0 when none of the four is.
    int defaultButton;
};

// Builds the view from the live controls, so a test compares what the dialog really set and not
// its internal state. Visibility is read from each control's own style bit.
StepView ReadStep(HWND hDlg) {
    auto item = [&](int id) { return GetDlgItem(hDlg, id); };
    StepView v{};
    v.text = DialogDriver::ItemText(hDlg, CTroubleShootDlg::IDC_STEP_TEXT);
    v.picture = HasStyle(item(CTroubleShootDlg::IDC_PICTURE), WS_VISIBLE);
    v.closeShown = HasStyle(item(CTroubleShootDlg::IDC_CLOSE), WS_VISIBLE);
    v.backEnabled = IsWindowEnabled(item(CTroubleShootDlg::IDC_BACK));
    v.nextShown = HasStyle(item(CTroubleShootDlg::IDC_NEXT), WS_VISIBLE);
    v.nextEnabled = IsWindowEnabled(item(CTroubleShootDlg::IDC_NEXT));
    v.okShown = HasStyle(item(IDOK), WS_VISIBLE);
    for (int id : {CTroubleShootDlg::IDC_CLOSE, CTroubleShootDlg::IDC_BACK, CTroubleShootDlg::IDC_NEXT, IDOK}) {
        if (ButtonKind(item(id)) == BS_DEFPUSHBUTTON) {
            // The zeroed view makes 0 mean that no default was found yet, so a second default
            // button fails here before it overwrites the first.
            EXPECT_EQ(0, v.defaultButton) << "two default buttons";
            v.defaultButton = id;
        }
    }
    return v;
}

// Compares field by field so that a failure names the field that differs; the step number serves
// only the trace.
void ExpectStep(const StepView& expected, const StepView& actual, int step) {
    SCOPED_TRACE("step " + std::to_string(step));
    EXPECT_EQ(expected.text, actual.text);
    EXPECT_EQ(expected.picture, actual.picture);
    EXPECT_EQ(expected.closeShown, actual.closeShown);
    EXPECT_EQ(expected.backEnabled, actual.backEnabled);
    EXPECT_EQ(expected.nextShown, actual.nextShown);
    if (expected.nextShown) {  // a hidden Next keeps its state
        EXPECT_EQ(expected.nextEnabled, actual.nextEnabled);
    }
    EXPECT_EQ(expected.okShown, actual.okShown);
    EXPECT_EQ(expected.defaultButton, actual.defaultButton);
}

// Fixture that runs the modal dialog under a driver. DoModal returns only when the dialog ends, so
// each drive function has to finish by pressing Close or OK, or by Enter.
class TroubleShootDlgTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(res.Ok()); }

    // Runs the dialog on the guide; the driver gets the dialog window.
    int RunGuide(CTroubleShootDlg& dlg, HRSRC hGuide, const std::function<void(DialogDriver&, HWND)>& drive) {
        DialogDriver driver(20000);
        return driver.Run([&] { return dlg.DoModal(hGuide); },
                          [&](DialogDriver& d) {
                              HWND hDlg = d.WaitForDialog();
                              // A failed assertion leaves only this lambda, so the drive function
                              // never runs with a null window.
                              ASSERT_NE(nullptr, hDlg);
                              drive(d, hDlg);
                          });
    }
    // Posts a button's command (also of a hidden or disabled one) and waits until it is handled.
    static void Command(DialogDriver& d, HWND hDlg, int id) {
        DialogDriver::PressButton(hDlg, id);
        d.Flush();
    }
    static HWND Focus(DialogDriver& d) {
        HWND hFocus = nullptr;
        // GetFocus reports the focus of the calling thread's own queue, so it has to run on the
        // dialog's thread.
        d.OnUiThread([&] { hFocus = GetFocus(); });
        return hFocus;
    }

    SampleResources res;
};

TEST_F(TroubleShootDlgTest, TwoStepGuideShowsEachStepsButtonsAndStaysWithinItsSteps) {
    // The values follow the order of StepView: text, picture, Close shown, Back enabled, Next
    // shown, Next enabled, OK shown, default button. Here Back is disabled and Next is the
    // default.
    const StepView first{L"Remove the jammed paper.", true, true, false, true, true, false, CTroubleShootDlg::IDC_NEXT};
    // Next is hidden on this step, so ExpectStep does not compare its enabled value, false here.
    const StepView last{L"Press Eject Paper.", false, false, true, false, false, true, IDOK};
    CTroubleShootDlg dlg;
    int result = RunGuide(dlg, res.Guide(2), [&](DialogDriver& d, HWND hDlg) {
        EXPECT_EQ(L"Paper jam", DialogDriver::Text(hDlg));
        ExpectStep(first, ReadStep(hDlg), 0);
        EXPECT_EQ(GetDlgItem(hDlg, CTroubleShootDlg::IDC_NEXT), Focus(d));

        // Back is disabled here, but the posted command reaches the dialog anyway, so this tests
        // the handler's own lower limit and not just the button state.
        Command(d, hDlg, CTroubleShootDlg::IDC_BACK);
        EXPECT_EQ(0, dlg.CurrentStep()) << "Back on the first step changes nothing";
        ExpectStep(first, ReadStep(hDlg), 0);

        Command(d, hDlg, CTroubleShootDlg::IDC_NEXT);
        EXPECT_EQ(1, dlg.CurrentStep());
        ExpectStep(last, ReadStep(hDlg), 1);
        EXPECT_EQ(GetDlgItem(hDlg, IDOK), Focus(d));
        klvtest::SaveScreenshot(L"troubleshoot_last_step.png", hDlg);

        // The same check at the upper end: Next is hidden, and its command must not move past step
        // 1.
        Command(d, hDlg, CTroubleShootDlg::IDC_NEXT);
        EXPECT_EQ(1, dlg.CurrentStep()) << "Next on the last step changes nothing";

        Command(d, hDlg, CTroubleShootDlg::IDC_BACK);
        EXPECT_EQ(0, dlg.CurrentStep());
        ExpectStep(first, ReadStep(hDlg), 0);
        EXPECT_EQ(GetDlgItem(hDlg, CTroubleShootDlg::IDC_NEXT), Focus(d));
        // Leaving by Close gives the same result, 1, as leaving by OK on the last step.
        DialogDriver::PressButton(hDlg, CTroubleShootDlg::IDC_CLOSE);
    });
    EXPECT_EQ(1, result);
}

TEST_F(TroubleShootDlgTest, AnimatedStepCyclesItsFramesAndAStillStepStopsThem) {
    CTroubleShootDlg dlg;
    RunGuide(dlg, res.Guide(2), [&](DialogDriver& d, HWND hDlg) {
        // The set drops repeated samples, so polling faster than the animation does no harm. The
        // order of the frames is not checked.
        std::set<int> seen;
        PumpUntil(
            [&] {
                d.OnUiThread([&] { seen.insert(dlg.Picture().m_iBitmapId); });
                return seen.size() == 3;
            },
            5000);
        // If a frame never showed up before the wait ran out, the comparison fails here and prints
        // the frames that were seen.
        EXPECT_EQ((std::set<int>{520, 521, 522}), seen);
        klvtest::Capture cap = d.CaptureWindow(GetDlgItem(hDlg, CTroubleShootDlg::IDC_PICTURE));
        EXPECT_GE(cap.Width(), 160);
        klvtest::SaveScreenshot(L"troubleshoot_first_step.png", hDlg);

        Command(d, hDlg, CTroubleShootDlg::IDC_NEXT);
        d.OnUiThread([&] { EXPECT_EQ(0, dlg.Picture().m_iFrameCount) << "the animation stopped"; });
        DialogDriver::PressButton(hDlg, IDOK);
    });
}

TEST_F(TroubleShootDlgTest, LastStepOfTheLongGuideShowsOneStillFrameAndOkEndsIt) {
    CTroubleShootDlg dlg;
    int result = RunGuide(dlg, res.Guide(1), [&](DialogDriver& d, HWND hDlg) {
        EXPECT_EQ(L"Ink replacement", DialogDriver::Text(hDlg));
        // Two Next commands lead from step 0 to step 2, the last one; each is handled before the
        // following one is posted.
        Command(d, hDlg, CTroubleShootDlg::IDC_NEXT);
        Command(d, hDlg, CTroubleShootDlg::IDC_NEXT);
        ASSERT_EQ(2, dlg.CurrentStep());
        const StepView last{
            L"Close the cover. The printer charges the ink.", true, false, true, false, false, true, IDOK};
        ExpectStep(last, ReadStep(hDlg), 2);
        d.OnUiThread([&] {
            EXPECT_EQ(521, dlg.Picture().m_iBitmapId);
            EXPECT_EQ(0, dlg.Picture().m_iFrameCount) << "one frame is a still picture";
        });
        DialogDriver::PressButton(hDlg, IDOK);
    });
    EXPECT_EQ(1, result);
}

// A guide of one step (number 83) shows OK alone; OK is the default, so Enter ends the guide.
TEST_F(TroubleShootDlgTest, OneStepGuideMakesOkTheDefaultSoEnterEndsIt) {
    CTroubleShootDlg dlg;
    bool bEnded = false;
    int result = RunGuide(dlg, res.Guide(83), [&](DialogDriver& d, HWND hDlg) {
        EXPECT_EQ(L"One step", DialogDriver::Text(hDlg));
        const StepView only{L"Remove the jammed paper.", false, false, false, false, false, true, IDOK};
        ExpectStep(only, ReadStep(hDlg), 0);
        HWND hOK = GetDlgItem(hDlg, IDOK);
        EXPECT_EQ(hOK, Focus(d));
        LRESULT lDefId = 0;
        // DM_GETDEFID returns the default ID in the low word and DC_HASDEFID in the high word.
        // This is the dialog manager's own record, which Enter uses, apart from the button's drawn
        // style.
        d.OnUiThread([&] { lDefId = SendMessageW(hDlg, DM_GETDEFID, 0, 0); });
        EXPECT_EQ(MAKELRESULT(IDOK, DC_HASDEFID), lDefId);
        klvtest::SaveScreenshot(L"troubleshoot_one_step.png", hDlg);
        DialogDriver::KeyDown(Focus(d), VK_RETURN);
        // The key release goes to the handle saved earlier, because the focus may have moved once
        // the key press has ended the dialog.
        DialogDriver::KeyUp(hOK, VK_RETURN);
        d.Flush();
        bEnded = !IsWindow(hDlg);
        // If Enter did not work, Close ends the dialog so that the run can return and the check
        // below reports the failure.
        if (!bEnded) DialogDriver::PressButton(hDlg, CTroubleShootDlg::IDC_CLOSE);
    });
    EXPECT_TRUE(bEnded) << "Enter left the guide open";
    EXPECT_EQ(1, result);
}

// Malformed guides of the sample library (80 count past the data, 81 title without NUL, 82 no
// steps) and a missing one end the dialog at once with 1.
TEST_F(TroubleShootDlgTest, MalformedOrMissingGuideEndsAtOnce) {
    // The 0 stands for the missing guide and is passed to DoModal as a null resource handle.
    for (int n : {80, 81, 82, 0}) {
        SCOPED_TRACE("guide " + std::to_string(n));
        HRSRC hGuide = n ? res.Guide(n) : nullptr;
        if (n) {
            // Without this check, a sample absent from the library would pass as a missing guide,
            // since both give 1.
            ASSERT_NE(nullptr, hGuide);
        }
        CTroubleShootDlg dlg;
        DialogDriver driver(10000);
        // The drive function is empty, so nothing presses a button: the dialog has to end by
        // itself, and the timeout check below confirms that it did.
        EXPECT_EQ(1, driver.Run([&] { return dlg.DoModal(hGuide); }, [](DialogDriver&) {}));
        EXPECT_FALSE(driver.TimedOut());
    }
}

// Builds a guide in memory: a 2-byte count, 8 bytes per step, then the title bytes. The count is
// separate from the steps really written, so it can lie: count 3 with 2 steps and a 2-byte title
// makes 20 bytes, while three steps alone would need 26.
std::vector<BYTE> GuideBytes(WORD wCount, int iSteps, const char* title, size_t cbTitle) {
    std::vector<BYTE> bytes(2 + 8 * iSteps + cbTitle);
    std::memcpy(bytes.data(), &wCount, 2);
    for (int i = 0; i < iSteps; ++i) {
        TroubleStep step{static_cast<WORD>(100 + i), 0, 0, TROUBLE_STEP_LAST};
        std::memcpy(bytes.data() + 2 + 8 * i, &step, 8);
    }
    // Copies exactly cbTitle bytes, so the caller decides whether a NUL is included: "Title" with
    // 5 has none, "Title\0" with 6 has one.
    std::memcpy(bytes.data() + 2 + 8 * iSteps, title, cbTitle);
    return bytes;
}

// Calls ReadGuide directly on byte buffers, without a dialog. The valid two-step case is 2 + 16 +
// 6 = 24 bytes; the case without room for a title stops after 2 + 8 = 10.
TEST(TroubleGuide, ReadsOnlyWhatLiesWithinTheResource) {
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        bool ok;
        const wchar_t* title;
    } cases[] = {
        {"two steps and a title", GuideBytes(2, 2, "Title\0", 6), true, L"Title"},
        {"empty title", GuideBytes(1, 1, "\0", 1), true, L""},
        {"title up to the first NUL", GuideBytes(1, 1, "A\0B\0", 4), true, L"A"},
        {"count past the data", GuideBytes(3, 2, "T\0", 2), false, nullptr},
        {"title without NUL", GuideBytes(1, 1, "Title", 5), false, nullptr},
        {"no room for a title", GuideBytes(1, 1, "", 0), false, nullptr},
        {"no steps", GuideBytes(0, 0, "T\0", 2), false, nullptr},
        {"shorter than the count", std::vector<BYTE>{1}, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TroubleGuide guide;
        ASSERT_EQ(c.ok,
                  CTroubleShootDlg::ReadGuide(c.bytes.data(), static_cast<DWORD>(c.bytes.size()), guide) != FALSE);
        // Rejected guides are checked for the return value alone; what ReadGuide leaves in the
        // structure is not examined.
        if (!c.ok) continue;
        // The steps point into the caller's buffer just after the count and are not copied, so the
        // buffer has to outlive the guide.
        EXPECT_EQ(c.bytes.data() + 2, reinterpret_cast<const BYTE*>(guide.pSteps));
        EXPECT_EQ(std::wstring(c.title), static_cast<LPCWSTR>(guide.strTitle));
    }
}

}  // namespace
}  // namespace swtest
