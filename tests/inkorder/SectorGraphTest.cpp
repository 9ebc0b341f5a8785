// The half-dial graph: its layout by integer arithmetic, its pixels over a placeholder of a
// captioned dialog, and its window's end with the dialog.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <vector>

#include "CSectorGraph.h"
#include "DialogDriver.h"
#include "MessagePump.h"
#include "ModuleState.h"
#include "Screenshot.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A captioned, framed dialog from an in-memory template with one static item 31002, which the
// test then sets to an exact pixel rectangle.
class PlaceholderDialog {
public:
    PlaceholderDialog(const RECT& rcPlaceholder) {
        // DLGTEMPLATE, no menu, default class, title; one DLGITEMTEMPLATE (static class 0x0082).
        std::vector<WORD> t(64, 0);
        auto* pDlg = reinterpret_cast<DLGTEMPLATE*>(t.data());
        pDlg->style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
        pDlg->cdit = 1;
        pDlg->cx = 200;
        pDlg->cy = 120;
        size_t i = sizeof(DLGTEMPLATE) / sizeof(WORD) + 2;  // menu, class
        for (wchar_t c : std::wstring(L"Graph")) t[i++] = c;
        t[i++] = 0;
        i = (i + 1) & ~size_t{1};  // DWORD alignment
        auto* pItem = reinterpret_cast<DLGITEMTEMPLATE*>(&t[i]);
        pItem->style = WS_CHILD | WS_VISIBLE | SS_BLACKFRAME;
        pItem->cx = 10;
        pItem->cy = 10;
        pItem->id = CSectorGraph::kPlaceholderId;
        i += sizeof(DLGITEMTEMPLATE) / sizeof(WORD);
        t[i++] = 0xFFFF;
        t[i++] = 0x0082;
        m_hDlg = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), pDlg, nullptr, DlgProc, 0);
        SetWindowPos(m_hDlg, HWND_TOP, 40, 40, 320, 260, SWP_NOACTIVATE);
        MoveWindow(Placeholder(), rcPlaceholder.left, rcPlaceholder.top, rcPlaceholder.right - rcPlaceholder.left,
                   rcPlaceholder.bottom - rcPlaceholder.top, TRUE);
        ShowWindow(m_hDlg, SW_SHOWNOACTIVATE);
    }
    ~PlaceholderDialog() {
        if (IsWindow(m_hDlg)) DestroyWindow(m_hDlg);
    }
    HWND Get() const { return m_hDlg; }
    HWND Placeholder() const { return GetDlgItem(m_hDlg, CSectorGraph::kPlaceholderId); }
    void Destroy() { DestroyWindow(m_hDlg); }

private:
    static INT_PTR CALLBACK DlgProc(HWND, UINT uMsg, WPARAM, LPARAM) { return uMsg == WM_INITDIALOG; }
    HWND m_hDlg = nullptr;
};

// Lets the windows paint, then captures the graph's client pixels.
klvtest::Capture Painted(HWND hWnd) {
    UpdateWindow(GetParent(hWnd));
    UpdateWindow(hWnd);
    PumpUntil([] { return false; }, 200);
    return klvtest::CaptureClient(hWnd);
}

struct GeometryCase {
    RECT client;
    int cx, cy, rx, ry;
    POINT needle;
    bool hasNeedle;
};

TEST(SectorGraphGeometry, IntegerLayout) {
    const GeometryCase cases[] = {
        {{0, 0, 200, 100}, 100, 88, 70, 80, {41, 88}, true},  // 70 * 85 / 100 = 59 (not 59.5 rounded)
        {{0, 0, 2, 100}, 1, 88, 0, 80, {0, 0}, false},        // too narrow: no needle
        {{0, 0, 120, 1}, 60, 1, 42, 0, {0, 0}, false},        // too flat: no needle
        {{10, 20, 111, 77}, 60, 70, 35, 45, {31, 70}, true},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.client.right);
        SectorGeometry g = ComputeSectorGeometry(c.client);
        EXPECT_EQ(g.cx, c.cx);
        EXPECT_EQ(g.cy, c.cy);
        EXPECT_EQ(g.rx, c.rx);
        EXPECT_EQ(g.ry, c.ry);
        EXPECT_EQ(g.hasNeedle, c.hasNeedle);
        EXPECT_EQ(g.needle.x, c.needle.x);
        EXPECT_EQ(g.needle.y, c.needle.y);
        EXPECT_EQ(g.box.left, c.cx - c.rx);
        EXPECT_EQ(g.box.bottom, c.cy + c.ry);
    }
}

class SectorGraphWindow : public ::testing::Test {
protected:
    void SetUp() override { CurrentSectorGraph() = nullptr; }
    HINSTANCE m_hModule = GetModuleHandleW(nullptr);
};

TEST_F(SectorGraphWindow, DrawsTheGaugeOverThePlaceholder) {
    PlaceholderDialog dlg({17, 23, 217, 123});
    CSectorGraph graph(m_hModule);
    ASSERT_TRUE(graph.Create(dlg.Get()));
    EXPECT_FALSE(IsWindowVisible(dlg.Placeholder()));
    EXPECT_EQ(CurrentSectorGraph(), &graph);
    EXPECT_EQ(GetDlgCtrlID(graph.GetWindow()), CSectorGraph::kPlaceholderId);

    RECT rcGraph{}, rcPlaceholder{};
    GetWindowRect(graph.GetWindow(), &rcGraph);
    GetWindowRect(dlg.Placeholder(), &rcPlaceholder);
    EXPECT_EQ(rcGraph.left, rcPlaceholder.left);
    EXPECT_EQ(rcGraph.top, rcPlaceholder.top);
    EXPECT_EQ(rcGraph.right - rcGraph.left, 200);
    EXPECT_EQ(rcGraph.bottom - rcGraph.top, 100);

    klvtest::Capture cap = Painted(graph.GetWindow());
    ASSERT_EQ(cap.Width(), 200);
    EXPECT_EQ(cap.At(100, 40), CSectorGraph::kFill);  // inside the half ellipse
    EXPECT_EQ(cap.At(150, 70), CSectorGraph::kFill);  // right half, above the base line
    EXPECT_EQ(cap.At(100, 3), kWhite);                // above the ellipse's top (y = 8)
    EXPECT_EQ(cap.At(100, 96), kWhite);               // below the base line (y = 88)
    EXPECT_EQ(cap.At(5, 50), kWhite);                 // left of the ellipse (x = 30)
    EXPECT_EQ(cap.At(100, 8), kBlack);                // outline at the top
    EXPECT_EQ(cap.At(60, 87), kBlack);                // needle
    EXPECT_EQ(cap.At(45, 88), kBlack);                // needle near its end (41)
    EXPECT_EQ(cap.At(100, 83), kBlack);               // hub (radius 7)
    EXPECT_EQ(cap.At(36, 84), CSectorGraph::kFill);   // beyond the needle's end
    klvtest::SaveScreenshot(L"inkorder_halfdial.png", dlg.Get());
}

TEST_F(SectorGraphWindow, NarrowPlaceholderHasNoNeedleNorHub) {
    PlaceholderDialog dlg({30, 30, 32, 130});
    CSectorGraph graph(m_hModule);
    ASSERT_TRUE(graph.Create(dlg.Get()));
    klvtest::Capture cap = Painted(graph.GetWindow());
    ASSERT_EQ(cap.Width(), 2);
    // A hub would cover the rows 81 to 95 around the centre (1, 88); below the base line is white.
    for (int x = 0; x < 2; ++x) {
        EXPECT_EQ(cap.At(x, 92), kWhite) << x;
        EXPECT_EQ(cap.At(x, 95), kWhite) << x;
    }
}

TEST_F(SectorGraphWindow, ASecondGraphOfTheModuleIsRefused) {
    PlaceholderDialog dlg1({10, 10, 110, 60}), dlg2({10, 10, 110, 60});
    CSectorGraph first(m_hModule), second(m_hModule);
    ASSERT_TRUE(first.Create(dlg1.Get()));
    EXPECT_FALSE(second.Create(dlg2.Get()));  // the class is still registered by the first
    EXPECT_EQ(second.GetWindow(), nullptr);
    EXPECT_FALSE(IsWindowVisible(dlg2.Placeholder()));
    EXPECT_EQ(CurrentSectorGraph(), &first);
}

TEST_F(SectorGraphWindow, WindowEndingWithItsDialogIsNotDestroyedAgain) {
    PlaceholderDialog dlg({10, 10, 110, 60});
    auto graph = std::make_unique<CSectorGraph>(m_hModule);
    ASSERT_TRUE(graph->Create(dlg.Get()));
    dlg.Destroy();
    EXPECT_EQ(graph->GetWindow(), nullptr);
    graph.reset();
    EXPECT_EQ(CurrentSectorGraph(), nullptr);
    // The class went with the graph: a new one registers again.
    PlaceholderDialog again({10, 10, 110, 60});
    CSectorGraph next(m_hModule);
    EXPECT_TRUE(next.Create(again.Get()));
}

}  // namespace
