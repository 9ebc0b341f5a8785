// Run once per locale (LANG and LC_ALL set by ctest): the resource library of the sample
// printer follows the user's language.
#include <gtest/gtest.h>

#include <string>

#include "CModuleOwner.h"
#include "DriverPaths.h"
#include "SamplePrinters.h"

TEST(LanguageChoice, ResourceLibraryFollowsUserLanguage) {
    struct Case {
        LANGID lang;
        const wchar_t* library;
        const wchar_t* languageName;  // string 64000 of the library
    } cases[] = {
        {0x0409, L"klvres_en.dll", L"English"},             // English (US)
        {0x0411, L"klvres_ja.dll", L"\u65E5\u672C\u8A9E"},  // Japanese
        {0x0807, L"klvres_de.dll", L"Deutsch"},             // German (Switzerland): same primary language
        {0x040C, L"klvres_en.dll", L"English"},             // French: the English entry
    };
    LANGID lang = GetUserDefaultLangID();
    const Case* expected = nullptr;
    for (const Case& c : cases) {
        if (c.lang == lang) expected = &c;
    }
    ASSERT_NE(expected, nullptr) << "the locale of this run is not one of the cases: 0x" << std::hex << lang;
    WCHAR path[MAX_PATH];
    ASSERT_EQ(GetResPath(path, MAX_PATH, L"KLV Sample Inkjet", L"KSI-100", samples::kPrinter), 1);
    EXPECT_EQ(std::wstring(path), samples::InstallDir() + expected->library);

    const CModuleOwner library(LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(library.IsLoaded());
    WCHAR name[64] = {};
    LoadStringW(library.Get(), 64000, name, 64);
    EXPECT_EQ(std::wstring(name), expected->languageName);
}
