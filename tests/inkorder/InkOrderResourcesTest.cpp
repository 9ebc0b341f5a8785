// Every language library of the sample driver has the ink-order dialog, the package popups, the
// print confirmation, the version-2 ink table and their strings.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "CConfirm.h"
#include "CInkOrderDialog.h"
#include "CMainFrame.h"
#include "CMainFrame2.h"
#include "CModuleOwner.h"
#include "CWStr.h"
#include "PackageInkTable.h"
#include "PrinterFixture.h"

TEST(InkOrderResources, EveryLanguageHasTheDialogsAndTheirTexts) {
    for (const wchar_t* name : {L"klvres_en.dll", L"klvres_de.dll", L"klvres_ja.dll"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        const CModuleOwner library(LoadLibraryExW((klvprinters::PackageDir() + L"\\KLVSMPL\\" + name).c_str(), nullptr,
                                                  LOAD_LIBRARY_AS_DATAFILE));
        ASSERT_TRUE(library.IsLoaded());
        for (WORD id : {CInkOrderDialog::IDD, inkorder::CMainFrame::IDD, CConfirm::IDD, inkorder::CMainFrame2::IDD}) {
            EXPECT_NE(FindResourceW(library.Get(), MAKEINTRESOURCEW(id), RT_DIALOG), nullptr) << "dialog " << id;
        }
        // The dialog's headings, graph labels and shut-off text, the popups' and the
        // confirmation's texts and the shop address.
        for (UINT id : {2600u, 2601u, 3599u, 3600u, 4200u, 31299u, 31131u, 31132u, 31133u, 31134u, 31135u, 31136u,
                        31137u, 31138u, 31139u}) {
            CWStr text;
            EXPECT_TRUE(text.LoadString(id, library.Get())) << id;
        }
        // The ink table gives every version-2 ink code a row whose cartridge text is there.
        HRSRC hTable = FindResourceW(library.Get(), MAKEINTRESOURCEW(inkorder::CMainFrame2::IDR_INK_TABLE), RT_RCDATA);
        ASSERT_NE(hTable, nullptr);
        const void* pTable = LockResource(LoadResource(library.Get(), hTable));
        for (int iInkCode = 0; iInkCode <= 13; ++iInkCode) {
            const auto row = FindPackageInkRow(pTable, SizeofResource(library.Get(), hTable), iInkCode);
            ASSERT_TRUE(row.has_value()) << iInkCode;
            CWStr text;
            EXPECT_TRUE(text.LoadString(row->wStrId, library.Get())) << iInkCode;
        }
    }
}
