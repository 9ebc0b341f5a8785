// The sample driver's libraries hold every text, sound and picture that the status tables
// and the cartridge-name tables name, in every language.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "CModuleOwner.h"
#include "CPrnInkName.h"
#include "CWStr.h"
#include "PrinterFixture.h"
#include "StatusTables.h"

namespace {

// Opens a library of the sample package for its resources only; as a data file it is mapped
// without running its code. The module member must stay declared before handle, because members
// are initialised in declaration order and handle is read from it. A failed load shows as a null
// handle, which the tests assert on first.
struct Library {
    explicit Library(const std::wstring& name)
        : module(LoadLibraryExW((klvprinters::PackageDir() + L"\\KLVSMPL\\" + name).c_str(), nullptr,
                                LOAD_LIBRARY_AS_DATAFILE)),
          handle(module.Get()) {}
    CModuleOwner module;
    HMODULE handle;
};

bool HasString(HMODULE hModule, UINT uId) {
    CWStr text;
    return text.LoadString(uId, hModule) != FALSE;
}

}  // namespace

// Each status row must have its two messages and its main button. The sub button, the sound and
// the troubleshooting number are optional, with 0 meaning none, so they are looked up only when
// set.
TEST(StatusResources, EveryLanguageHasTheStatusTexts) {
    for (const wchar_t* name : {L"klvres_en.dll", L"klvres_de.dll", L"klvres_ja.dll"}) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::wstring(name)));
        Library library(name);
        ASSERT_NE(nullptr, library.handle);
        for (const StatusInfoEntry& row : StatusInfoTable) {
            SCOPED_TRACE(row.iStatusNo);
            EXPECT_TRUE(HasString(library.handle, row.uMainMessageId));
            EXPECT_TRUE(HasString(library.handle, row.uSubMessageId));
            EXPECT_TRUE(HasString(library.handle, row.uMainButtonId));
            if (row.uSubButtonId != 0) {
                EXPECT_TRUE(HasString(library.handle, row.uSubButtonId));
            }
            if (row.uSoundId != 0) {
                EXPECT_NE(nullptr, FindResourceW(library.handle, MAKEINTRESOURCEW(row.uSoundId), L"WAVE"));
            }
            if (row.iTroubleNo != 0) {
                // Help resources are numbered from 11010, so troubleshooting number 2 is resource
                // 11012.
                EXPECT_NE(nullptr, FindResourceW(library.handle, MAKEINTRESOURCEW(11010 + row.iTroubleNo), RT_RCDATA));
            }
        }
        for (const InkNameEntry* table : {SubMessageInkTable, InkNameTable, InkInformationTable}) {
            // The name tables carry no count; a row with position -1 ends each of them.
            for (const InkNameEntry* p = table; p->iPosition != -1; ++p) {
                EXPECT_TRUE(HasString(library.handle, p->uStringId)) << p->uStringId;
            }
        }
        for (UINT id : {3047u, 3052u, 31086u, 31087u}) {
            EXPECT_TRUE(HasString(library.handle, id)) << id;
        }
    }
}

TEST(StatusResources, BitmapLibraryHasTheClassPictures) {
    Library library(L"klvbmp.dll");
    ASSERT_NE(nullptr, library.handle);
    // This table ends at status class 0, which is therefore not a usable class.
    for (const StatusClassEntry* p = StatusClassTable; p->iStatusClass != 0; ++p) {
        SCOPED_TRACE(p->iStatusClass);
        EXPECT_NE(nullptr, FindResourceW(library.handle, MAKEINTRESOURCEW(p->uDisplayCode), RT_BITMAP));
        if (p->uBlinkIconId != 0) {
            // An icon is found by its id through the group resource; RT_ICON would number its
            // single images instead.
            EXPECT_NE(nullptr, FindResourceW(library.handle, MAKEINTRESOURCEW(p->uBlinkIconId), RT_GROUP_ICON));
        }
    }
}
