// Every language library of the sample driver has the job-time dialogs and the texts they and
// the status window's support command show.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "CDoubleSidesDlg.h"
#include "CModuleOwner.h"
#include "CScrapeDlg.h"
#include "CWStr.h"
#include "PrinterFixture.h"

TEST(JobTimeResources, EveryLanguageHasTheDialogsAndTheirTexts) {
    for (const wchar_t* name : {L"klvres_en.dll", L"klvres_de.dll", L"klvres_ja.dll"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        const CModuleOwner library(LoadLibraryExW(
            (klvprinters::PackageDir() + L"\\" + klvprinters::kSampleInstallFolder + L"\\" + name).c_str(), nullptr,
            LOAD_LIBRARY_AS_DATAFILE));
        ASSERT_TRUE(library.IsLoaded());
        for (WORD id : {CDoubleSidesDlg::IDD, CScrapeDlg::IDD}) {
            EXPECT_NE(FindResourceW(library.Get(), MAKEINTRESOURCEW(id), RT_DIALOG), nullptr) << "dialog " << id;
        }
        // The turn-over prompt, the paper-saving alternate text and the support command's
        // failure, caption, question and question caption.
        for (UINT id : {CDoubleSidesDlg::IDS_TURN_OVER, CScrapeDlg::IDS_ALT_MESSAGE, 1225u, 1609u, 1610u, 1611u}) {
            CWStr text;
            EXPECT_TRUE(text.LoadString(id, library.Get())) << id;
        }
    }
}
