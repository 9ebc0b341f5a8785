// Run once per locale (LANG and LC_ALL set by ctest): the resource library of the sample
// printer follows the user's language.
#include <gtest/gtest.h>

#include <string>

#include "DriverPaths.h"
#include "SamplePrinters.h"

TEST(LanguageChoice, ResourceLibraryFollowsUserLanguage) {
    struct Case {
        LANGID lang;
        const wchar_t* library;
    } cases[] = {
        {0x0409, L"klvres_en.dll"},  // English (US)
        {0x0411, L"klvres_ja.dll"},  // Japanese
        {0x0807, L"klvres_de.dll"},  // German (Switzerland): same primary language
        {0x040C, L"klvres_en.dll"},  // French: the English entry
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
}
