// Step-by-step troubleshooting help: a modal dialog (template 103) that walks the user through
// the steps of an RCDATA guide of the resource library, each with a text, a still or animated
// picture and its own set of Back, Next, OK and Close buttons.
#pragma once
#include <windows.h>

#include "CBaseDlg.h"
#include "CPictureCtrl.h"
#include "CWStr.h"

// One step of a guide as the resource holds it (8 bytes, little-endian).
struct TroubleStep {
    WORD wTextId;
    WORD wFrameCount;  // 0: no picture
    WORD wFirstFrame;  // bitmap id of the first frame; the frames follow consecutively
    WORD wFlags;       // TROUBLE_STEP_*
};
static_assert(sizeof(TroubleStep) == 8);

inline constexpr WORD TROUBLE_STEP_LAST = 0x1;  // OK ends the guide
inline constexpr WORD TROUBLE_STEP_NEXT = 0x2;
inline constexpr WORD TROUBLE_STEP_BACK = 0x4;
inline constexpr WORD TROUBLE_STEP_CLOSE = 0x8;

// A guide read from its resource bytes: the steps point into the locked resource.
struct TroubleGuide {
    const TroubleStep* pSteps = nullptr;
    int iStepCount = 0;
    CWStr strTitle;
};

class CTroubleShootDlg : public CBaseDlg {
public:
    static constexpr WORD IDD = 103;
    static constexpr int IDC_PICTURE = 230;
    static constexpr int IDC_STEP_TEXT = 231;
    static constexpr int IDC_BACK = 232;
    static constexpr int IDC_NEXT = 233;
    static constexpr int IDC_CLOSE = 234;

    explicit CTroubleShootDlg(HWND hParent = nullptr);
    ~CTroubleShootDlg() override;

    // Runs the guide of the resource (of the current resource module) modally; 1 whenever it
    // ends, -1 when the dialog cannot be run.
    int DoModal(HRSRC hResource);
    int Run() override { return RunModal(); }
    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void AttachControls(HWND hWnd) override;

    // Reads a guide from the resource bytes: the step count, the steps and the NUL-ended ANSI
    // title must all lie within the size. FALSE for no steps, a count larger than the data or a
    // title without its NUL.
    static BOOL ReadGuide(const BYTE* pData, DWORD cbData, TroubleGuide& guide);

    int CurrentStep() const { return m_iStep; }
    const CPictureCtrl& Picture() const { return m_picture; }

private:
    BOOL OnInitDialog();
    void OnOK();
    void ShowStep();
    void MoveStep(int iDelta);
    void ShowButtons(WORD wFlags);
    void MakeDefault(HWND hButton);

    CPictureCtrl m_picture;
    HWND m_hClose = nullptr;
    HWND m_hBack = nullptr;
    HWND m_hNext = nullptr;
    HWND m_hOK = nullptr;
    HRSRC m_hResource = nullptr;
    TroubleGuide m_guide;
    int m_iStep = 0;
};
