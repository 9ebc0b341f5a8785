// The cartridge package popup: its checked bitmaps and ink table, the colour tables, the site
// number sources, the version chosen, the picture chosen and placed by pixels, one popup per
// printer and ink, "don't show again", the shop address and the printing of the picture.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../status/ReplyBytes.h"
#include "CConfirm.h"
#include "CMainFrameBase.h"
#include "CModuleOwner.h"
#include "CRegistryKey.h"
#include "CallPackagePopUp.h"
#include "DialogDriver.h"
#include "InkOrderFixture.h"
#include "KernelObjectName.h"
#include "LanguageSection.h"
#include "ModuleState.h"
#include "MonitorTargetKey.h"
#include "Owners.h"
#include "PackageInkTable.h"
#include "PackagePicturePrinting.h"
#include "PackedDib.h"
#include "Screenshot.h"
#include "ShopSiteNumber.h"
#include "TestSupport.h"

using namespace inktest;
using F = inkorder::CMainFrameBase;

namespace {

// A packed bitmap: header, colour table of n entries, rows of the given size.
std::vector<BYTE> Dib(LONG w, LONG h, WORD bits, DWORD clrUsed, size_t tableEntries, size_t rowBytes,
                      DWORD headerSize = sizeof(BITMAPINFOHEADER), WORD planes = 1) {
    // The header fields and the sizes of the stored parts come from separate arguments, so a case
    // can make the header promise something the bytes don't hold. With 8 bits, biClrUsed 0 and two
    // stored entries, the header implies 256 colours, or 1024 bytes, where only 8 follow.
    BITMAPINFOHEADER hdr{};
    hdr.biSize = headerSize;
    hdr.biWidth = w;
    hdr.biHeight = h;
    hdr.biPlanes = planes;
    hdr.biBitCount = bits;
    hdr.biClrUsed = clrUsed;
    // The buffer is 40 header bytes, four bytes for each stored colour and the rows. A different
    // headerSize changes only the number in biSize, never the 40 bytes written, so the 4096 case
    // claims a header longer than the whole buffer.
    std::vector<BYTE> dib(sizeof hdr + tableEntries * 4 + rowBytes, 0);
    std::memcpy(dib.data(), &hdr, sizeof hdr);
    return dib;
}

// Rows are padded to a multiple of four bytes: 101 pixels of 8 bits take 104 bytes, 3 pixels of 24
// bits take 12 instead of 9, and 5 pixels of 4 bits take 4. The sound cases supply exactly that
// much. The 200 x 200 case would need 120000 row bytes and has 320.
TEST(PackedDib, OnlySoundBitmapsAreRead) {
    struct Case {
        const char* name;
        std::vector<BYTE> dib;
        bool ok;
    } cases[] = {
        {"8-bit, two colours, odd width", Dib(101, 2, 8, 2, 2, 2 * 104), true},
        {"24-bit, bottom-up", Dib(3, 2, 24, 0, 0, 2 * 12), true},
        {"4-bit, top-down", Dib(5, -2, 4, 0, 16, 2 * 4), true},
        {"32-bit has no colour table", Dib(2, 2, 32, 0, 0, 16), true},
        {"rows beyond the resource", Dib(200, 200, 24, 0, 0, 320), false},
        {"a full 8-bit table missing", Dib(4, 1, 8, 0, 2, 4), false},
        {"more than 256 colours", Dib(4, 1, 8, 0x10000, 0x10000, 4), false},
        {"32-bit with a huge colour count", Dib(1, 1, 32, 0xFFFFFFFF, 0, 4), false},
        {"bit count 7", Dib(4, 1, 7, 0, 0, 4), false},
        {"two planes", Dib(4, 1, 24, 0, 0, 12, sizeof(BITMAPINFOHEADER), 2), false},
        {"core header", Dib(4, 1, 24, 0, 0, 12, 12), false},
        {"header larger than the resource", Dib(4, 1, 24, 0, 0, 12, 4096), false},
        {"width 0", Dib(0, 1, 24, 0, 0, 4), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<PackedDib> dib = ReadPackedDib(c.dib.data(), static_cast<DWORD>(c.dib.size()));
        EXPECT_EQ(dib.has_value(), c.ok);
    }
    // The same top-down bitmap is read once more to check the values returned, not just the
    // acceptance.
    std::vector<BYTE> top = Dib(5, -2, 4, 0, 16, 8);
    std::optional<PackedDib> dib = ReadPackedDib(top.data(), static_cast<DWORD>(top.size()));
    ASSERT_TRUE(dib);
    // A height of -2 marks the top row as stored first; the result carries the plain row count 2.
    EXPECT_EQ(dib->iHeight, 2);
    // biClrUsed is 0 here, which for 4 bits stands for the full table of 16 entries. The pixels
    // therefore start at 40 + 16 * 4 = 104 bytes.
    EXPECT_EQ(dib->dwColors, 16u);
    EXPECT_EQ(dib->pBits, top.data() + sizeof(BITMAPINFOHEADER) + 64);
    // 20 bytes are fewer than the 40 of the header, so the size has to be checked before any
    // header field is read.
    EXPECT_FALSE(ReadPackedDib(top.data(), 20));
    EXPECT_FALSE(ReadPackedDib(nullptr, 100));
}

// A row is three words, the ink code first and the bitmap id second, and a row with code 0xFFFF
// ends the search. An ink that isn't found takes row 0, even when row 0 is itself the end row;
// only a table too short for one whole row gives no result.
TEST(PackageInkTable, RowsStayInsideTheResource) {
    // Copies the words in memory order, so the bytes look as they would in the resource. An odd
    // count of words gives a table that stops in the middle of a row: {0, 100, 200, 13, 113} holds
    // one whole row and two words of the next.
    auto table = [](std::initializer_list<WORD> words) {
        statustest::Bytes bytes(words.size() * 2);
        std::memcpy(bytes.data(), std::data(words), bytes.size());
        return bytes;
    };
    struct Case {
        const char* name;
        statustest::Bytes bytes;
        int iInk;
        bool found;
        WORD wBmp;
    } cases[] = {
        {"row of the ink", table({0, 100, 200, 13, 113, 213, 0xFFFF, 0, 0}), 13, true, 113},
        {"unknown ink takes row 0", table({0, 100, 200, 1, 101, 201, 0xFFFF, 0, 0}), 13, true, 100},
        {"no end row", table({0, 100, 200, 1, 101, 201}), 1, true, 101},
        {"no end row, unknown ink", table({5, 105, 205}), 13, true, 105},
        {"a cut row is not read", table({0, 100, 200, 13, 113}), 13, true, 100},
        {"end row first takes row 0", table({0xFFFF, 120, 220, 13, 113, 213}), 13, true, 120},
        {"end row only", table({0xFFFF, 120, 220}), 0, true, 120},
        {"empty", table({}), 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table ends at a page that may not be read.
        statustest::GuardedBytes guarded(c.bytes.data(), c.bytes.size());
        std::optional<PackageInkRow> row = FindPackageInkRow(guarded.Data(), guarded.Size(), c.iInk);
        // ASSERT ends the test at the first mismatch. The check below still needs its condition,
        // because the empty table rightly yields no row.
        ASSERT_EQ(row.has_value(), c.found);
        if (row) {
            EXPECT_EQ(row->wBmpId, c.wBmp);
        }
    }
}

TEST(PackageColor, NamesGiveInkCodesAndBitmaps) {
    struct Case {
        LPCWSTR color;
        BOOL known;
        int iInk;
        WORD wBmp;
    } cases[] = {{L"BK", TRUE, 0, 31200},
                 {L"C", TRUE, 1, 31201},
                 {L"LGY", TRUE, 13, 31223},
                 {L"CL", TRUE, 99, 31199},
                 {L"OR", TRUE, 11, 31221},
                 {L"BL", TRUE, 11, 31221},
                 {L"bk", FALSE, 0, 31200},
                 {L"XYZ", FALSE, 0, 31200},
                 {L"", FALSE, 0, 31200},
                 // Characters without linguistic weight still make the name another one.
                 {L"CL\u0900", FALSE, 0, 31200},
                 {L"B\u00ADK", FALSE, 0, 31200},
                 {L"LC\u200D", FALSE, 0, 31200}};
    for (const Case& c : cases) {
        // The structure starts zeroed, so the 31200 expected for unknown names shows that the
        // lookup fills in the BK entry even when it returns FALSE.
        PackageColor color{};
        EXPECT_EQ(LookUpPackageColor(c.color, color), c.known) << c.color;
        EXPECT_EQ(color.iInkCode, c.iInk) << c.color;
        EXPECT_EQ(color.wBitmapId, c.wBmp) << c.color;
    }
}

// The picture keeps its size on the screen: 96 pixels at 96 dpi are one inch, so 600 printer
// pixels at 600 dpi, and 60 pixels become 375. The area is 80 mm x 100 mm. The left margin is (80
// - 25.4) / 2 = 27.3 mm, or 644.9 printer pixels, cut to 644.
TEST(PackagePrintPlacement, CentredInTheAreaAtScreenSize) {
    PrintPlacement p = ComputePrintPlacement(96, 60, 96, 96, 600, 600);
    EXPECT_EQ(p.iWidth, 600);
    EXPECT_EQ(p.iHeight, 375);
    EXPECT_EQ(p.x, 644);
    EXPECT_EQ(p.y, 993);
    p = ComputePrintPlacement(96, 60, 96, 96, 300, 300);
    // At 300 dpi the margins are 322.4 and 496.9 printer pixels; the fractions are dropped, not
    // rounded, which is why 496 is expected.
    EXPECT_EQ(p.iWidth, 300);
    EXPECT_EQ(p.x, 322);
    EXPECT_EQ(p.y, 496);
    p = ComputePrintPlacement(400, 60, 96, 96, 600, 600);  // 105.8 mm wide
    // The picture is wider than the 80 mm area, so centring would give a negative margin; it is
    // held at 0.
    EXPECT_EQ(p.x, 0);
}

// HKEY_LOCAL_MACHINE "software\Zorva\QUORIL_JP" in one registry view, for one test.
class ScopedSiteKey {
public:
    ScopedSiteKey(REGSAM view, LPCWSTR lpszValue) : m_view(view) {
        // The view flag chooses between the 32-bit and the 64-bit copy of the software branch, so
        // two objects with different views can exist side by side with different values.
        CRegistryKey key(HKEY_LOCAL_MACHINE, kPath, TRUE, KEY_ALL_ACCESS | view);
        key.SetString(L"SiteNo", lpszValue);
    }
    // The deletion has to name the same view as the creation, otherwise it would go to the other
    // copy of the key and leave this one for later tests.
    ~ScopedSiteKey() { RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kPath, m_view, 0); }

private:
    static constexpr wchar_t kPath[] = L"software\\Zorva\\QUORIL_JP";
    REGSAM m_view;
};

// The data file "Zorva\QUORILJP.DAT" of the common application data folder, for one test.
class ScopedSiteFile {
public:
    explicit ScopedSiteFile(const std::string& text) {
        WCHAR szFolder[MAX_PATH] = {};
        SHGetSpecialFolderPathW(nullptr, szFolder, CSIDL_COMMON_APPDATA, TRUE);
        m_dir = std::wstring(szFolder) + L"\\Zorva";
        // The call fails when the folder already exists, which does no harm, so its result isn't
        // looked at. The destructor removes only the data file and leaves the folder.
        CreateDirectoryW(m_dir.c_str(), nullptr);
        klvtest::WriteFileText(m_dir + L"\\QUORILJP.DAT", text);
    }
    ~ScopedSiteFile() { DeleteFileW((m_dir + L"\\QUORILJP.DAT").c_str()); }

private:
    std::wstring m_dir;
};

// The sources are added from the weakest to the strongest, and each new one must win over those
// already there: the profile (77), the 32-bit registry view (32), the 64-bit view (64), then the
// data file (5).
TEST(ShopSiteNumber, SourcesInOrderAndDigitsOnly) {
    klvtest::ScopedTempDir dir;
    const std::wstring profile = dir.File(L"model.prf");
    ASSERT_TRUE(klvtest::WriteFileText(profile, "[KSI-100]\r\nQuorilJpSiteNum=77\r\n"));
    EXPECT_EQ(std::wstring(GetQuorilJpSiteNo(L"KSI-100", profile.c_str())), L"77");
    EXPECT_EQ(std::wstring(GetQuorilJpSiteNo(nullptr, profile.c_str())), L"") << "no section: no profile";
    {
        // The objects of this block are destroyed at its end, so the next block starts with the
        // profile as the only one of these sources left.
        ScopedSiteKey wow(KEY_WOW64_32KEY, L"32");
        EXPECT_EQ(std::wstring(GetQuorilJpSiteNo(L"KSI-100", profile.c_str())), L"32");
        ScopedSiteKey native(KEY_WOW64_64KEY, L"64");
        EXPECT_EQ(std::wstring(GetQuorilJpSiteNo(L"KSI-100", profile.c_str())), L"64");
        ScopedSiteFile file("[ShopInfo]\r\nSiteNo=5\r\n");
        EXPECT_EQ(std::wstring(GetQuorilJpSiteNo(L"KSI-100", profile.c_str())), L"5");
    }
    {
        // Anyone may write the data file: a value that is not a number is passed over.
        ScopedSiteFile file("[ShopInfo]\r\nSiteNo=1&evil=%22\r\n");
        // The site number becomes part of the shop address, where "&" would start another
        // parameter. The whole value is dropped, not cut to its leading 1, and the search goes on
        // to the profile's 77.
        EXPECT_EQ(std::wstring(GetQuorilJpSiteNo(L"KSI-100", profile.c_str())), L"77");
    }
    // An empty text is not a number, although it contains no wrong character. Leading zeros are
    // accepted.
    EXPECT_FALSE(IsSiteNumber(L""));
    EXPECT_FALSE(IsSiteNumber(L"12a"));
    EXPECT_TRUE(IsSiteNumber(L"0123"));
}

// A popup for the sample printer: its ink records below the printer's monitoring key.
class PackagePopup : public InkOrderPrinter {
protected:
    void SetUp() override {
        InkOrderPrinter::SetUp();
        UseTarget(Printer(), kDriver, Port());
    }
    // The printer the popups are for: its monitoring key with an "IC_JP" key.
    void UseTarget(const std::wstring& printer, const std::wstring& driver, const std::wstring& port) {
        // When a test moves to a second printer, the records of the first are removed here,
        // because TearDown knows only the latest m_key. On the first call m_key is still empty and
        // there is nothing to remove.
        if (!m_key.empty()) RegDeleteTreeW(HKEY_CURRENT_USER, (m_key + L"\\IC_JP").c_str());
        m_printer = printer;
        m_driver = driver;
        m_port = port;
        int iPortFlag = 0;
        WCHAR szKey[MAX_PATH] = {};
        ASSERT_EQ(FindOrCreateTargetPrnKey(printer.c_str(), port.c_str(), kModel, &iPortFlag, szKey, nullptr), 0);
        m_key = szKey;
        // Writing this value also creates the "IC_JP" key, without which no popup appears. Tests
        // that expect a popup depend on it.
        SetIcJp(L"Disable", 0);
    }
    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, (m_key + L"\\IC_JP").c_str());
        InkOrderPrinter::TearDown();
    }
    void SetIcJp(LPCWSTR lpszName, DWORD dwValue) const {
        CRegistryKey(HKEY_CURRENT_USER, (m_key + L"\\IC_JP").c_str(), TRUE, KEY_ALL_ACCESS).SetDWORD(lpszName, dwValue);
    }
    // Each ink has its own key below "IC_JP": ink "03" uses "PopupInk03".
    std::wstring InkKey(LPCWSTR lpszInk) const { return m_key + L"\\IC_JP\\PopupInk" + lpszInk; }
    void SetColor(LPCWSTR lpszInk, LPCWSTR lpszColor) const {
        CRegistryKey key(HKEY_CURRENT_USER, InkKey(lpszInk).c_str(), TRUE, KEY_ALL_ACCESS);
        // A null colour removes the value but keeps the ink's key, which gives the case of a key
        // without a colour.
        if (lpszColor)
            key.SetString(L"Color", lpszColor);
        else
            RegDeleteValueW(key.GetHandle(), L"Color");
    }
    DWORD IsPopupValue(LPCWSTR lpszInk) const {
        // The default 99 is a value the popup doesn't write, so a test can tell a missing
        // "IsPopup" from a stored one.
        return CRegistryKey(HKEY_CURRENT_USER, InkKey(lpszInk).c_str(), FALSE, KEY_READ).QueryDWORD(L"IsPopup", 99);
    }

    // Runs the popup; `look` works on it (null when none shows up) and closes it.
    void RunPopup(LPCWSTR lpszInk, LPCWSTR lpszStatus, const std::function<void(klvtest::DialogDriver&, HWND)>& look) {
        // The popup call doesn't return while its window is open, so the call and the checks are
        // handed over as two separate functions. A failed ASSERT inside `look` leaves only that
        // function, not the test.
        klvtest::DialogDriver driver(30000);
        driver.Run(
            [&] {
                return CallPackagePopUp(m_printer.c_str(), m_driver.c_str(), m_port.c_str(), kModel, lpszInk,
                                        lpszStatus);
            },
            [&](klvtest::DialogDriver& d) {
                // When no popup is expected, the wait runs its 3 seconds and `look` gets null.
                HWND hPopup = d.WaitForDialog(L"Ink Cartridge", 3000);
                look(d, hPopup);
            });
    }

    // The picture item's pixels and where a picture of w x h lands in it.
    struct Picture {
        klvtest::Capture cap;
        int x, y;
    };
    static Picture PictureOf(klvtest::DialogDriver& d, HWND hPopup, int w, int h) {
        HWND hItem = GetDlgItem(hPopup, F::IDC_PICTURE);
        RECT rc{};
        GetClientRect(hItem, &rc);
        // The picture is centred in the item. One that is larger than the item would get a
        // negative offset, so it is held at 0 and starts at the edge.
        Picture p{d.CaptureWindow(hItem), std::max<int>((rc.right - w) / 2, 0), std::max<int>((rc.bottom - h) / 2, 0)};
        return p;
    }

    std::wstring m_key;
    std::wstring m_printer, m_driver, m_port;
};

constexpr COLORREF kNavy = RGB(0, 0, 160);      // BK, 8-bit, 101 x 60
constexpr COLORREF kCyan = RGB(0, 160, 224);    // C, 24-bit, 96 x 60
constexpr COLORREF kGrey = RGB(128, 128, 128);  // LGY, 4-bit, 37 x 25
constexpr COLORREF kGreen = RGB(0, 160, 0);     // version 2 BK, 24-bit, 80 x 50

// No site number is set up here, so the popup comes up in version 1. A missing or unknown colour
// shows the BK picture, while a known colour whose bitmap fails the checks leaves the item empty
// instead of falling back to BK.
TEST_F(PackagePopup, VersionOnePictureByColour) {
    struct Case {
        LPCWSTR color;  // null: no Color value
        COLORREF cr;
        int w, h;
        bool drawn;
    } cases[] = {{L"BK", kNavy, 101, 60, true}, {nullptr, kNavy, 101, 60, true},
                 {L"C", kCyan, 96, 60, true},   {L"LGY", kGrey, 37, 25, true},
                 {L"XX", kNavy, 101, 60, true}, {L"M", 0, 200, 200, false},  // rows beyond the resource
                 {L"Y", 0, 20, 20, false}};                                  // a colour table of 65536 entries
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color ? c.color : L"(none)");
        SetColor(L"03", c.color);
        RunPopup(L"03", L"L", [&](klvtest::DialogDriver& d, HWND hPopup) {
            ASSERT_NE(hPopup, nullptr);
            EXPECT_EQ(GetDlgItem(hPopup, F::IDC_SHOP), nullptr) << "version 1";
            Picture p = PictureOf(d, hPopup, c.w, c.h);
            if (c.drawn) {
                EXPECT_EQ(p.cap.At(p.x, p.y), c.cr);
                // `c.w & ~1` clears the lowest bit: a width of 101 becomes 100, so the last drawn
                // column is x + 99 and column x + 100 must already be background. An even width
                // such as 96 stays as it is.
                EXPECT_EQ(p.cap.At(p.x + (c.w & ~1) - 1, p.y + c.h - 1), c.cr);
                EXPECT_NE(p.cap.At(p.x + (c.w & ~1), p.y + c.h / 2), c.cr) << "width rounded down to even";
                // At offset 0 there is no column to the left of the picture to look at.
                if (p.x > 0) {
                    EXPECT_NE(p.cap.At(p.x - 1, p.y), c.cr);
                }
                if (c.color && lstrcmpW(c.color, L"BK") == 0) klvtest::SaveScreenshot(L"package_popup_v1.png", hPopup);
            } else {
                // With nothing drawn, the middle of the item has the same colour as its corner.
                EXPECT_EQ(p.cap.At(p.cap.Width() / 2, p.cap.Height() / 2), p.cap.At(0, 0)) << "nothing drawn";
            }
            klvtest::DialogDriver::PressButton(hPopup, F::IDC_CLOSE);
        });
    }
}

// These are the version 1 rules. The status "LH" disables the button here but leaves it enabled in
// version 2.
TEST_F(PackagePopup, PrintButtonFollowsTheInkStatus) {
    SetColor(L"03", L"BK");
    for (auto [status, enabled] : {std::pair{L"L", true}, {L"LH", false}, {L"E", false}}) {
        RunPopup(L"03", status, [&](klvtest::DialogDriver&, HWND hPopup) {
            ASSERT_NE(hPopup, nullptr);
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(hPopup, F::IDC_PRINT)) != FALSE, enabled) << status;
            klvtest::DialogDriver::PressButton(hPopup, F::IDC_CLOSE);
        });
    }
}

TEST_F(PackagePopup, DontShowAgainIsWrittenOnlyWhenTicked) {
    SetColor(L"04", L"C");
    RunPopup(L"04", L"L", [&](klvtest::DialogDriver&, HWND hPopup) {
        ASSERT_NE(hPopup, nullptr);
        // This run closes the popup by WM_CLOSE and the next one by IDCANCEL; other tests use the
        // close button, so each way of closing is covered.
        PostMessageW(hPopup, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(IsPopupValue(L"04"), 99u) << "unticked: nothing written";
    RunPopup(L"04", L"L", [&](klvtest::DialogDriver& d, HWND hPopup) {
        ASSERT_NE(hPopup, nullptr);
        // The box is ticked on the popup's own thread and before the button is pressed, since its
        // state is stored when the popup closes.
        d.OnUiThread([&] { CheckDlgButton(hPopup, F::IDC_DONT_SHOW, BST_CHECKED); });
        klvtest::DialogDriver::PressButton(hPopup, IDCANCEL);
    });
    EXPECT_EQ(IsPopupValue(L"04"), 1u);
}

TEST_F(PackagePopup, OnePopupPerPrinterAndInk) {
    SetColor(L"03", L"BK");
    // The name is built from the printer and the ink, so popups for two inks of one printer don't
    // block each other. Backslashes are replaced because Windows uses them in object names to
    // separate the namespace.
    const std::wstring mutexName = std::wstring(ToMutexName(Printer().c_str())) + L"03";
    RunPopup(L"03", L"L", [&](klvtest::DialogDriver& d, HWND hPopup) {
        ASSERT_NE(hPopup, nullptr);
        // Opening by name succeeds only while some handle to the mutex exists, and the temporary
        // closes its own handle at once, so the check doesn't keep the mutex alive.
        EXPECT_TRUE(CScopedHandle(OpenMutexW(SYNCHRONIZE, FALSE, mutexName.c_str())).IsValid())
            << "held while the popup is open";
        // A second call for the same printer and ink shows nothing and returns at once.
        d.OnUiThread(
            [&] { EXPECT_EQ(CallPackagePopUp(Printer().c_str(), kDriver, Port().c_str(), kModel, L"03", L"L"), 0); });
        klvtest::DialogDriver::PressButton(hPopup, F::IDC_CLOSE);
    });
    // The name disappears with its last handle. If it is still found here, the popup call has left
    // a handle open and later popups for this ink would be held off.
    EXPECT_FALSE(CScopedHandle(OpenMutexW(SYNCHRONIZE, FALSE, mutexName.c_str())).IsValid())
        << "released with the popup";
    EXPECT_EQ(std::wstring(ToMutexName(L"\\\\server\\queue")) + L"03", L"//server/queue03");

    // Held by another program: no popup.
    const CScopedHandle other(CreateMutexW(nullptr, FALSE, mutexName.c_str()));
    ASSERT_TRUE(other.IsValid());
    RunPopup(L"03", L"L", [&](klvtest::DialogDriver&, HWND hPopup) { EXPECT_EQ(hPopup, nullptr); });
}

// The printer's key is the call's own: another thread's call for another printer while the
// popup is open does not move where the popup writes.
TEST_F(PackagePopup, EachCallKeepsItsOwnPrintersKey) {
    SetColor(L"03", L"BK");
    const std::wstring other = L"KLV Package Other";
    klvprinters::ScopedTestPrinter otherPrinter(other);
    ASSERT_TRUE(otherPrinter.Ok());
    const std::wstring otherPort = klvprinters::PrinterPort(other);
    RunPopup(L"03", L"L", [&](klvtest::DialogDriver& d, HWND hPopup) {
        ASSERT_NE(hPopup, nullptr);
        // The other printer's key has no "IC_JP": that call shows nothing.
        std::thread([&] {
            // The thread is joined before the box is ticked, so the other printer's call has
            // surely ended by the time the first popup writes its value. A key shared between
            // calls would now point at the other printer.
            EXPECT_EQ(CallPackagePopUp(other.c_str(), kDriver, otherPort.c_str(), kModel, L"03", L"L"), 0);
        }).join();
        d.OnUiThread([&] { CheckDlgButton(hPopup, F::IDC_DONT_SHOW, BST_CHECKED); });
        klvtest::DialogDriver::PressButton(hPopup, F::IDC_CLOSE);
    });
    EXPECT_EQ(IsPopupValue(L"03"), 1u);
    WCHAR szOtherKey[MAX_PATH] = {};
    ASSERT_EQ(GetTargetPrnKey(other.c_str(), 0, szOtherKey, MAX_PATH), 0);
    EXPECT_FALSE(
        CRegistryKey(HKEY_CURRENT_USER, (std::wstring(szOtherKey) + L"\\IC_JP").c_str(), FALSE, KEY_READ).IsOpen())
        << "nothing written under the other printer's key";
    // The fixture cleans up only below m_key, so the other printer's key has to be removed here.
    DeleteRegTree(szOtherKey);
}

TEST_F(PackagePopup, DisabledOrWithoutItsKeyShowsNothing) {
    SetColor(L"03", L"BK");
    // The ink's colour is set in both halves, so only the switch, and then the missing key, can be
    // what holds the popup back.
    SetIcJp(L"Disable", 1);
    RunPopup(L"03", L"L", [&](klvtest::DialogDriver&, HWND hPopup) { EXPECT_EQ(hPopup, nullptr); });
    // This removes the "Disable" value together with the key, so the second check doesn't depend
    // on the switch set above.
    RegDeleteTreeW(HKEY_CURRENT_USER, (m_key + L"\\IC_JP").c_str());
    RunPopup(L"03", L"L", [&](klvtest::DialogDriver&, HWND hPopup) { EXPECT_EQ(hPopup, nullptr); });
}

TEST_F(PackagePopup, VersionTwoWithASiteNumber) {
    // The site number is what brings up version 2; it has to stay in place while the popups run
    // and returns as "site=123" in the address.
    ScopedSiteKey site(KEY_WOW64_64KEY, L"123");
    UrlRecorder browser;
    struct Case {
        LPCWSTR color;
        COLORREF cr;
        int w, h;
    } cases[] = {{L"BK", kGreen, 80, 50}, {L"LGY", kGreen, 80, 50}, {L"C", kCyan, 96, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color);
        SetColor(L"05", c.color);
        RunPopup(L"05", L"LH", [&](klvtest::DialogDriver& d, HWND hPopup) {
            ASSERT_NE(hPopup, nullptr);
            ASSERT_NE(GetDlgItem(hPopup, F::IDC_SHOP), nullptr) << "version 2";
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hPopup, F::IDC_PRINT))) << "LH is Low2 in version 2";
            Picture p = PictureOf(d, hPopup, c.w, c.h);
            EXPECT_EQ(p.cap.At(p.x, p.y), c.cr);
            // The shop button is pressed in this case only, so exactly one address is expected at
            // the end. The popup stays open after it and is closed separately.
            if (lstrcmpW(c.color, L"C") == 0) {
                klvtest::SaveScreenshot(L"package_popup_v2.png", hPopup);
                klvtest::DialogDriver::PressButton(hPopup, F::IDC_SHOP);
            }
            klvtest::DialogDriver::PressButton(hPopup, F::IDC_CLOSE);
        });
    }
    // The ink's text is percent-encoded, so the space becomes %20 and the "&" becomes %26; a plain
    // "&" would cut the name short and start a new parameter.
    EXPECT_EQ(UrlRecorder::Opened(m_records, 1),
              std::vector<std::wstring>{
                  L"https://shop.zorva.example/cartridge?model=KSI-100&ink=KSI-CY10%20Cyan%20%26%20Co&site=123"});
}

// The resource library of the profile's language section replaced, for one test, by a test
// library copied into the install folder.
class ScopedResourceLibrary {
public:
    ScopedResourceLibrary(std::wstring profile, std::wstring copy, const std::wstring& library)
        : m_profile(std::move(profile)), m_copy(std::move(copy)) {
        m_bOk = GetLanguageSection(m_szSection, sizeof m_szSection, m_profile.c_str()) > 0;
        // The old entry is read before it is overwritten, because the destructor needs it to
        // restore the profile.
        GetPrivateProfileStringW(m_szSection, L"ResDll", L"", m_szOld, MAX_PATH, m_profile.c_str());
        // The steps run in this order and stop at the first failure, so the profile is pointed at
        // the library only after the copy is in place.
        m_bOk = m_bOk &&
                CopyFileW((klvtest::TestbedDir() + L"\\inkorder\\" + library).c_str(), m_copy.c_str(), FALSE) &&
                WritePrivateProfileStringW(m_szSection, L"ResDll", library.c_str(), m_profile.c_str());
    }
    // The profile is restored first, so it never names a file that is already gone. The popup must
    // have ended by then, as Windows doesn't delete a library that is still loaded.
    ~ScopedResourceLibrary() {
        WritePrivateProfileStringW(m_szSection, L"ResDll", m_szOld, m_profile.c_str());
        DeleteFileW(m_copy.c_str());
    }
    // A copy would restore the profile and delete the library when the first of the two objects
    // ends, while the other is still in use.
    ScopedResourceLibrary(const ScopedResourceLibrary&) = delete;
    ScopedResourceLibrary& operator=(const ScopedResourceLibrary&) = delete;
    bool Ok() const { return m_bOk; }

private:
    std::wstring m_profile, m_copy;
    WCHAR m_szSection[MAX_PATH] = {};
    WCHAR m_szOld[MAX_PATH] = {};
    bool m_bOk = false;
};

// With a site number, version 2 still needs template 129 and the ink table in the resource library.
TEST_F(PackagePopup, VersionTwoOnlyWithItsResources) {
    // The site number is the same in all cases, so only the library decides the version. When the
    // template or the table is missing, the popup still appears, but as version 1.
    ScopedSiteKey site(KEY_WOW64_64KEY, L"123");
    SetColor(L"05", L"C");
    struct Case {
        LPCWSTR library;
        bool v2;
    } cases[] = {{L"klvpkgall.dll", true},
                 {L"klvpkgnodlg2.dll", false},
                 {L"klvpkgnotbl.dll", false},
                 {L"klvpkgendfirst.dll", true}};  // the end row first: row 0 (cyan) all the same
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        // The object lives for one pass of the loop, so each library is removed and the original
        // entry restored before the next one is put in.
        ScopedResourceLibrary library(InstallFile(L"KLVSMPL.PRF"), InstallFile(c.library), c.library);
        ASSERT_TRUE(library.Ok());
        RunPopup(L"05", L"LH", [&](klvtest::DialogDriver& d, HWND hPopup) {
            ASSERT_NE(hPopup, nullptr);
            EXPECT_EQ(GetDlgItem(hPopup, F::IDC_SHOP) != nullptr, c.v2);
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(hPopup, F::IDC_PRINT)) != FALSE, c.v2)
                << "LH is Low2 in version 2, End in version 1";
            // Colour C has the same cyan 96 x 60 picture in both versions, so one check fits every
            // case.
            Picture p = PictureOf(d, hPopup, 96, 60);
            EXPECT_EQ(p.cap.At(p.x, p.y), kCyan);
            if (lstrcmpW(c.library, L"klvpkgendfirst.dll") == 0)
                klvtest::SaveScreenshot(L"package_popup_end_row_first.png", hPopup);
            klvtest::DialogDriver::PressButton(hPopup, F::IDC_CLOSE);
        });
    }
}

}  // namespace

namespace {

// The print confirmation over the popup (it has the popup's caption).
HWND FindConfirmation(HWND hPopup) {
    HWND hConfirm = nullptr;
    PumpUntil([&] {
        // The popup and the confirmation share class and caption, so a search by title could
        // return the popup itself. The owner tells them apart: the confirmation is the visible
        // dialog owned by hPopup. The result is null if none appears in time.
        for (HWND h = FindWindowW(L"#32770", nullptr); h; h = FindWindowExW(nullptr, h, L"#32770", nullptr)) {
            if (h != hPopup && GetWindow(h, GW_OWNER) == hPopup && IsWindowVisible(h)) hConfirm = h;
        }
        return hConfirm != nullptr;
    });
    return hConfirm;
}

std::string ReadAll(const std::wstring& path) {
    const std::vector<uint8_t> bytes = klvtest::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

class PackagePrint : public PackagePopup {
protected:
    std::string Print(int button, const wchar_t* screenshot = nullptr) {
        SetColor(L"03", L"C");
        // The test printer's port is a file. Output of an earlier run is removed first, so what is
        // read at the end can only come from this one, and a cancelled print reads as empty.
        DeleteFileW(m_port.c_str());
        RunPopup(L"03", L"L", [&](klvtest::DialogDriver& d, HWND hPopup) {
            ASSERT_NE(hPopup, nullptr);
            // The message is posted, not sent: the confirmation opens while it is handled, and a
            // sent message would keep this thread waiting with nobody to press the confirmation's
            // button.
            PostMessageW(hPopup, WM_COMMAND, F::IDC_PRINT, 0);
            HWND hConfirm = FindConfirmation(hPopup);
            ASSERT_NE(hConfirm, nullptr);
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hPopup, F::IDC_CLOSE))) << "disabled while confirming";
            if (screenshot) klvtest::SaveScreenshot(screenshot, hConfirm);
            klvtest::DialogDriver::PressButton(hConfirm, button);
            // The popup's controls are enabled again once the confirmation has ended. Pressing the
            // close button before that would reach a disabled control.
            EXPECT_TRUE(PumpUntil([&] { return IsWindowEnabled(GetDlgItem(hPopup, F::IDC_CLOSE)) != FALSE; }));
            d.Flush();
            klvtest::DialogDriver::PressButton(hPopup, F::IDC_CLOSE);
        });
        return ReadAll(m_port);
    }
};

TEST_F(PackagePrint, OnlyWhenConfirmed) {
    EXPECT_EQ(Print(CConfirm::IDC_CANCEL), "") << "nothing printed";
    std::string ps = Print(CConfirm::IDC_PRINT, L"package_print_confirm.png");
    // rfind with start position 0 can match only at the very beginning, so this checks that the
    // output starts with "%!PS".
    ASSERT_EQ(ps.rfind("%!PS", 0), 0u);
    EXPECT_NE(ps.find("%%Title: Ink Cartridge"), std::string::npos);
    // 300 dpi: 300 x 187 printer pixels centred in 80 mm x 100 mm.
    EXPECT_NE(ps.find("72 300 div 72 300 div scale"), std::string::npos);
    // 96 x 60 screen pixels at 96 dpi become 300 x 187.5 printer pixels at 300 dpi, and the half
    // pixel is dropped. The bitmap itself is stored at its own 96 x 60; the scale operator does
    // the enlarging.
    EXPECT_NE(ps.find("322 496 translate\n300 187 scale"), std::string::npos) << ps.substr(0, 1200);
    EXPECT_NE(ps.find("/Width 96\n /Height 60"), std::string::npos);
}

// The ink-monitor program (the recorder as klvinkmon.EXE) calls PrPackagePopUp of the driver's
// klvcore.dll; the popup runs in that process and its check box is stored when it closes.
TEST_F(PackagePopup, InkMonitorProgramCallsTheExport) {
    SetColor(L"06", L"BK");
    std::wstring commandLine = L"\"" + InstallFile(L"klvinkmon.EXE") + L"\" --package-popup \"" +
                               InstallFile(L"klvcore.dll") + L"\" \"" + Printer() + L"\" \"" + kDriver + L"\" \"" +
                               Port() + L"\" \"" + kModel + L"\" 06 L";
    klvtest::StartedProgram program(commandLine);
    ASSERT_TRUE(program.Started());
    // The popup belongs to another process, so it is looked up by process id as well as by
    // caption.
    const HWND hPopup = klvtest::DialogDriver::WaitForProcessDialog(program.Id(), L"Ink Cartridge", 20000);
    EXPECT_NE(hPopup, nullptr);
    // A plain condition instead of ASSERT, so that the program's end is still awaited when no
    // popup appeared.
    if (hPopup) {
        // The tick is sent, which returns only when it has been handled, and the close is posted
        // after it. The box is therefore surely ticked when the popup closes.
        SendMessageW(GetDlgItem(hPopup, F::IDC_DONT_SHOW), BM_SETCHECK, BST_CHECKED, 0);
        PostMessageW(hPopup, WM_COMMAND, F::IDC_CLOSE, 0);
    }
    EXPECT_EQ(program.WaitForCleanEnd(20000), std::optional<DWORD>(0)) << "the export returned 1";
    EXPECT_EQ(IsPopupValue(L"06"), 1u);
}

// A printer whose PostScript description asks for 600 dpi: 600 x 375 printer pixels at
// ((80 - 25.4) / 2 mm, (100 - 15.875) / 2 mm).
TEST_F(PackagePrint, AtTheResolutionOfThePrinter) {
    const std::wstring driver = L"KLV Package 600";
    // The driver variant differs from the sample by its name and the added resolution line, so the
    // changed numbers below come from that line.
    klvprinters::ScopedDriverVariant variant(
        driver, klvprinters::SampleDataFileText(driver) + "\r\n*DefaultResolution: 600dpi\r\n",
        klvprinters::SampleInstallDataText(driver));
    klvprinters::ScopedTestPrinter printer(L"KLV Package Printer 600", variant.Name());
    ASSERT_TRUE(variant.Ok() && printer.Ok());
    // This has to come before Print, which writes the ink's colour below m_key and reads the
    // output from m_port; both must already belong to the new printer.
    UseTarget(printer.Name(), driver, klvprinters::PrinterPort(printer.Name()));
    std::string ps = Print(CConfirm::IDC_PRINT);
    EXPECT_NE(ps.find("72 600 div 72 600 div scale"), std::string::npos) << ps.substr(0, 1200);
    EXPECT_NE(ps.find("644 993 translate\n600 375 scale"), std::string::npos);
}

// A confirmation whose string is missing ends with 2 at once: nothing is printed.
TEST(PackageConfirmation, MissingStringCancels) {
    // Loaded as a data file, the library only offers its resources and none of its code runs.
    const CModuleOwner library(LoadLibraryExW((klvtest::TestbedDir() + L"\\inkorder\\klvpkgnostr.dll").c_str(), nullptr,
                                              LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_NE(library.Get(), nullptr);
    // The strings are taken from a module handle shared by the whole process. It is set before the
    // confirmation is built and cleared at the end, before `library` goes out of scope, so later
    // tests don't use a handle that is no longer valid.
    SetStringModuleHandle(library.Get());
    CConfirm confirm(library.Get(), nullptr);
    // Nothing here presses a button, so the call can return only because the dialog ends by
    // itself.
    EXPECT_EQ(confirm.DoModal(), 2);
    SetStringModuleHandle(nullptr);
}

}  // namespace
