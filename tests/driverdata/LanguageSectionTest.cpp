/*
 * Checks how the section for a language is chosen from a model profile. The [Language] list gives
 * each section a language number, and a section counts only if the library named by its ResDll
 * lies beside the profile. The fixture writes both into a temporary folder, and Section() asks for
 * the choice. The tests expect the matching language first, then English, then the first listed
 * entry whose library is present.
 */
#include <gtest/gtest.h>

#include <string>

#include "LanguageSection.h"
#include "TestSupport.h"

using std::wstring;

namespace {

// A model profile with a language list in a folder of its own, and the resource libraries
// (empty files) that are present beside it.
class LanguageProfile : public ::testing::Test {
protected:
    // Each call replaces the profile but leaves libraries from earlier calls in place, which some
    // tests rely on.
    void Write(const std::string& languages, std::initializer_list<const wchar_t*> present) {
        std::string text = "[Language]\r\n" + languages +
                           "[Japanese]\r\nResDll=res_ja.dll\r\nVifHelpFile=HelpJA\r\n"
                           "[English]\r\nResDll=res_en.dll\r\n"
                           "[German]\r\nResDll=res_de.dll\r\n";
        ASSERT_TRUE(klvtest::WriteFileText(Profile(), text));
        for (const wchar_t* name : present) ASSERT_TRUE(klvtest::WriteFileText(m_dir.File(name), ""));
    }
    wstring Profile() const { return m_dir.File(L"model.prf"); }
    wstring Section(LANGID lang) {
        // The filled buffer reveals a call that reports success without writing a section.
        WCHAR section[64] = L"untouched";
        int result = GetLanguageSectionFor(lang, section, sizeof section, Profile().c_str());
        return result >= 0 ? wstring(section) : L"error " + std::to_wstring(result);
    }

    klvtest::ScopedTempDir m_dir;
};

// The first number is the primary language in hexadecimal, the low ten bits of a LANGID: 0x0411
// gives 0x11, Japanese, and 0x0807 gives 0x07, German.
constexpr char kThreeLanguages[] = "Japanese=11,01\r\nEnglish=09,01\r\nGerman=07,01\r\n";

}  // namespace

TEST_F(LanguageProfile, PicksByLanguageIdentifier) {
    Write(kThreeLanguages, {L"res_ja.dll", L"res_en.dll", L"res_de.dll"});
    EXPECT_EQ(Section(0x0411), L"Japanese");
    EXPECT_EQ(Section(0x0409), L"English");
    EXPECT_EQ(Section(0x0807), L"German");   // German (Switzerland): same primary language
    EXPECT_EQ(Section(0x040C), L"English");  // French: the English entry
    WCHAR name[MAX_PATH];
    // This call takes the user's own language. Only the Japanese section has the entry, so the
    // result depends on the machine.
    EXPECT_EQ(GetLangProfileString(L"VifHelpFile", name, sizeof name, Profile().c_str()),
              GetUserDefaultLangID() == 0x0411 ? 0 : -1);
}

TEST_F(LanguageProfile, MissingLibrariesFallBack) {
    Write(kThreeLanguages, {L"res_en.dll", L"res_de.dll"});
    EXPECT_EQ(Section(0x0411), L"English");  // Japanese missing: English (United States)
    EXPECT_EQ(Section(0x0807), L"German");
}

TEST_F(LanguageProfile, FirstPresentEntryWhenEnglishIsMissing) {
    Write(kThreeLanguages, {L"res_de.dll"});
    EXPECT_EQ(Section(0x040C), L"German");
    EXPECT_EQ(Section(0x0411), L"German");
}

TEST_F(LanguageProfile, NoLibraryOrNoListGivesEmptySection) {
    Write(kThreeLanguages, {});
    EXPECT_EQ(Section(0x0409), L"");
    WCHAR name[MAX_PATH];
    EXPECT_EQ(GetResDllName(name, sizeof name, Profile().c_str()), -1);
    // Now the English library is present but the list is empty, so there is nothing to choose
    // from.
    Write("", {L"res_en.dll"});
    EXPECT_EQ(Section(0x0409), L"");
}

// The choice is kept between calls only while the profile and the libraries stay as they were.
TEST_F(LanguageProfile, EditedProfileOrLibrariesAreSeenOnTheNextCall) {
    Write(kThreeLanguages, {L"res_en.dll", L"res_de.dll"});
    EXPECT_EQ(Section(0x0411), L"English");
    ASSERT_TRUE(klvtest::WriteFileText(m_dir.File(L"res_ja.dll"), ""));
    EXPECT_EQ(Section(0x0411), L"Japanese");
    ASSERT_TRUE(DeleteFileW(m_dir.File(L"res_ja.dll").c_str()));
    EXPECT_EQ(Section(0x0411), L"English");
    // Language 11 now belongs to the German section, whose library is still there from the first
    // call. Once that is deleted, English takes over.
    Write("German=11,01\r\nEnglish=09,01\r\n", {});
    EXPECT_EQ(Section(0x0411), L"German");
    ASSERT_TRUE(DeleteFileW(m_dir.File(L"res_de.dll").c_str()));
    EXPECT_EQ(Section(0x0411), L"English");
}

TEST_F(LanguageProfile, HexadecimalFieldsAndLongSections) {
    // Extra fields are ignored, non-digits skipped; many entries make the section long.
    std::string languages;
    // The fillers carry 50 to 59, which match neither language asked for, and have no section of
    // their own.
    for (int i = 0; i < 20; ++i) languages += "Unused" + std::to_string(i) + "=5" + std::to_string(i % 10) + ",01\r\n";
    languages += "German=0x07, 02 ,extra\r\nJapanese=11,01\r\n";
    ASSERT_GT(languages.size(), 128u);
    Write(languages, {L"res_ja.dll", L"res_de.dll"});
    EXPECT_EQ(Section(0x0807), L"German");
    EXPECT_EQ(Section(0x0411), L"Japanese");
}

TEST_F(LanguageProfile, Errors) {
    Write(kThreeLanguages, {L"res_ja.dll", L"res_en.dll"});
    WCHAR small[4];
    DWORD needed = 0;
    // The buffer holds 8 bytes, but "Japanese" with its terminator needs 9 * 2 = 18. The call
    // returns -4 and reports the needed size in bytes.
    EXPECT_EQ(GetLanguageSectionFor(0x0411, small, sizeof small, Profile().c_str(), &needed), -4);
    EXPECT_EQ(needed, sizeof L"Japanese");
    EXPECT_EQ(GetLanguageSectionFor(0x0411, small, sizeof small, nullptr), -1);
    // A profile path without a folder has no libraries beside it.
    WCHAR section[64];
    // This is not an error: the result is 0 with an empty section.
    EXPECT_EQ(GetLanguageSectionFor(0x0411, section, sizeof section, L"model.prf"), 0);
    EXPECT_EQ(wstring(section), L"");
    EXPECT_EQ(wstring(ProfileFolderFile(L"C:\\a\\b.prf", L"x.dll")), L"C:\\a\\x.dll");
    // A name of 260 characters no longer fits into MAX_PATH with its folder, and the result is
    // empty rather than cut short.
    EXPECT_EQ(wstring(ProfileFolderFile(L"C:\\a\\b.prf", wstring(260, L'x').c_str())), L"");
}
