/*
 * Feeds install data as text through CIniFileReader into CInstallRegData and checks which registry
 * values can be looked up afterwards. InstallData parses in its constructor, so a test first
 * asserts Loaded() and then asks for values by name and key. WithPath() supplies the section
 * header and the path line, without which entries load nothing. The last two tests call
 * CIniFileReader directly for field splitting, quote removal and rejected input.
 */
#include <gtest/gtest.h>

#include <string>

#include "CIniFileReader.h"
#include "CInstallRegData.h"
#include "ImportCounter.h"

namespace {

constexpr wchar_t kDriverDir[] = L"C:\\drivers\\x64\\3";
constexpr wchar_t kKey[] = L"Software\\Zorva\\KLV3\\Driver\\Test";

// Parses install data given as text, with a fixed driver folder.
class InstallData {
public:
    // The reader ends with the constructor, so later lookups go through m_data alone. The size
    // passed is that of the text without its terminating NUL.
    explicit InstallData(const std::string& text) {
        CIniFileReader reader;
        reader.LoadText(text.data(), static_cast<DWORD>(text.size()));
        m_loaded = m_data.LoadFrom(reader, kDriverDir);
    }
    bool Loaded() const { return m_loaded; }
    // A missing value and one of another type both come back as an empty string, so a test cannot
    // tell them from empty data here.
    std::wstring String(const wchar_t* name, const wchar_t* key = kKey) {
        return static_cast<LPCWSTR>(m_data.FindString(key, name));
    }
    // A missing number comes back as -1, which is why the negative sample below is -7.
    LONG Number(const wchar_t* name, const wchar_t* key = kKey) { return m_data.FindNumber(key, name); }

private:
    CInstallRegData m_data;
    bool m_loaded = false;
};

// P is the label that ties entries to this path line: each entry repeats it in its first field.
// Lookups use the path without its root name, which is kKey.
std::string WithPath(const std::string& entries) {
    return "[Install]\r\nREGPATH=P,\"HKEY_LOCAL_MACHINE\\Software\\Zorva\\KLV3\\Driver\\Test\"\r\n" + entries;
}

std::wstring SystemDir() {
    wchar_t buf[MAX_PATH] = {};
    GetSystemDirectoryW(buf, MAX_PATH);
    return buf;
}

}  // namespace

TEST(CInstallRegData, StringDataForms) {
    InstallData data(
        WithPath("REGENTER=P,\"Quoted\",\"plain text\"\n"
                 "REGENTER=P,\"Dir\",DRIVERDIR\n"
                 "REGENTER=P,\"DirLower\",driverdir\n"
                 "REGENTER=P,\"DirPlus\",DRIVERDIR+\"\\KLVSMPL\\a.prf\"\n"
                 "REGENTER=P,\"Sys\",SYSTEMDIR\n"
                 "REGENTER=P,\"SysPlus\",SYSTEMDIR+\"\\x.dll\"\n"
                 "REGENTER=P,\"PlusBlank\",DRIVERDIR+ \"\\x\"\n"
                 "REGENTER=P,\"NoPlus\",DRIVERDIR\"\\x\"\n"
                 "REGENTER=P,\"EmptyTail\",DRIVERDIR+\"  \"\n"
                 "REGENTER=P,\"Pairs\",\"say \"\"hi\"\"\"\n"
                 "REGENTER=P,\"Comma\",\"a,b\",ALL\n"));
    ASSERT_TRUE(data.Loaded());
    EXPECT_EQ(data.String(L"Quoted"), L"plain text");
    EXPECT_EQ(data.String(L"Dir"), kDriverDir);
    EXPECT_EQ(data.String(L"DirLower"), kDriverDir);
    EXPECT_EQ(data.String(L"DirPlus"), std::wstring(kDriverDir) + L"\\KLVSMPL\\a.prf");
    EXPECT_EQ(data.String(L"Sys"), SystemDir());
    EXPECT_EQ(data.String(L"SysPlus"), SystemDir() + L"\\x.dll");
    // The tail must follow the plus directly, in quotes and with more than blanks in it. A blank
    // after the plus, a missing plus or a blank tail gives an empty result, not the bare folder.
    EXPECT_EQ(data.String(L"PlusBlank"), L"");
    EXPECT_EQ(data.String(L"NoPlus"), L"");
    EXPECT_EQ(data.String(L"EmptyTail"), L"");
    // Inside quotes a doubled quote stands for one, so the last three quotes of the entry are one
    // literal quote and the closing one.
    EXPECT_EQ(data.String(L"Pairs"), L"say \"hi\"");
    EXPECT_EQ(data.String(L"Comma"), L"a,b");
}

TEST(CInstallRegData, NumberDataForms) {
    InstallData data(
        WithPath("REGENTER=P,\"Hex\",0x1E\n"
                 "REGENTER=P,\"HexUpper\",0X1f\n"
                 "REGENTER=P,\"Dec\",42\n"
                 "REGENTER=P,\"Negative\",-7\n"
                 "REGENTER=P,\"Trailing\",12abc\n"
                 "REGENTER=P,\"AllOnes\",0xFFFFFFFF\n"));
    ASSERT_TRUE(data.Loaded());
    // The 0x prefix selects base 16 in either case: 0x1E is 16 + 14 = 30.
    EXPECT_EQ(data.Number(L"Hex"), 30);
    EXPECT_EQ(data.Number(L"HexUpper"), 31);
    EXPECT_EQ(data.Number(L"Dec"), 42);
    EXPECT_EQ(data.Number(L"Negative"), -7);
    // Conversion stops at the first character that is not a digit and keeps what came before it.
    EXPECT_EQ(data.Number(L"Trailing"), 12);
    // Converted as wcstol does: out of range saturates.
    EXPECT_EQ(data.Number(L"AllOnes"), 0x7FFFFFFF);
    // A type mismatch is absent.
    EXPECT_EQ(data.String(L"Hex"), L"");
    EXPECT_EQ(data.Number(L"Missing"), -1);
}

TEST(CInstallRegData, FiltersAndComments) {
    // The fields after the data are filters, and one match is enough to keep the entry. BUILD32
    // does not match here, but NtOr32 is kept through WINNT. An empty field ends the list, so the
    // ALL in StopAtEmpty is not reached.
    InstallData data(
        WithPath("REGENTER=P,\"Only32\",0x1E,BUILD32\n"
                 "REGENTER=P,\"NtOr32\",0x1E,BUILD32,WINNT\n"
                 "REGENTER=P,\"Any\",1,all\n"
                 "REGENTER=P,\"B64\",1,BUILD64\n"
                 "REGENTER=P,\"Unknown\",1,WINME\n"
                 "REGENTER=P,\"StopAtEmpty\",1,BUILD32,,ALL\n"
                 "  ; a comment line\n"
                 "REGENTER=P,\"Semi\",\"a;b\"\n"
                 "REGENTER=P,\"AfterComment\",5 ; trailing comment\n"
                 "REGENTER=P,\"Unclosed\",\"abc\n"
                 "REGENTER=P,,\"no name\"\n"
                 "REGENTER=P,\"NoData\",\n"));
    ASSERT_TRUE(data.Loaded());
    EXPECT_EQ(data.Number(L"Only32"), -1);
    EXPECT_EQ(data.Number(L"NtOr32"), 30);
    EXPECT_EQ(data.Number(L"Any"), 1);
    EXPECT_EQ(data.Number(L"B64"), 1);
    EXPECT_EQ(data.Number(L"Unknown"), -1);
    EXPECT_EQ(data.Number(L"StopAtEmpty"), -1);
    // The semicolon starts a comment even inside quotes. What is left is a quote without its
    // partner, which gives neither text nor number, as with Unclosed.
    EXPECT_EQ(data.String(L"Semi"), L"");
    EXPECT_EQ(data.Number(L"Semi"), -1);
    EXPECT_EQ(data.Number(L"AfterComment"), 5);
    EXPECT_EQ(data.String(L"Unclosed"), L"");
    EXPECT_EQ(data.String(L"NoData"), L"");
}

TEST(CInstallRegData, AdjacentDuplicatesAndLookupCase) {
    InstallData data(
        WithPath("REGENTER=P,\"Twice\",1\n"
                 "REGENTER=P,\"Twice\",2\n"
                 "REGENTER=P,\"Apart\",1\n"
                 "REGENTER=P,\"Other\",9\n"
                 "REGENTER=P,\"Apart\",2\n"
                 "REGENTER=P,\"Dropped\",1\n"
                 "REGENTER=P,\"Dropped\",2,BUILD32\n"
                 "REGENTER=P,\"CaseDiffers\",1\n"
                 "REGENTER=P,\"casediffers\",2\n"));
    ASSERT_TRUE(data.Loaded());
    // The second line directly follows the first of the same name and replaces it. For Apart the
    // Other line stands between, so both stay and the lookup finds the first.
    EXPECT_EQ(data.Number(L"Twice"), 2);
    EXPECT_EQ(data.Number(L"Apart"), 1);
    // A dropped line does not replace the kept one before it.
    EXPECT_EQ(data.Number(L"Dropped"), 1);
    // Adjacency compares exactly, the lookup without regard to case: the first stays first.
    EXPECT_EQ(data.Number(L"CASEDIFFERS"), 1);
    EXPECT_EQ(data.Number(L"Twice", L"SOFTWARE\\zorva\\klv3\\driver\\TEST"), 2);
}

// Each list's lock is taken once for the whole parse and once per walk, however many lines the
// section holds: a kernel lock per line cost more than the parse itself.
TEST(CInstallRegData, LocksEachListOncePerParseAndWalk) {
    std::string entries;
    // Forty entries make a lock per line show up as at least forty releases instead of two.
    for (int i = 0; i < 40; ++i) entries += "REGENTER=P,\"Value" + std::to_string(i) + "\"," + std::to_string(i) + "\n";
    struct ReleaseMutexTag;
    // The counter must exist before the parse. Releases are counted because each lock that is
    // taken ends in one.
    klvtest::ImportCounter<ReleaseMutexTag, decltype(::ReleaseMutex)> releases(GetModuleHandleW(nullptr),
                                                                               "kernel32.dll", "ReleaseMutex");
    ASSERT_TRUE(releases.Ok());
    InstallData data(WithPath(entries));
    ASSERT_TRUE(data.Loaded());
    EXPECT_EQ(releases.Calls(), 2);
    // Starting again from zero separates the lookup from the parse. Value39 is the last entry, so
    // a walk in file order passes all the others.
    releases.Reset();
    EXPECT_EQ(data.Number(L"Value39"), 39);
    EXPECT_EQ(releases.Calls(), 2);
}

TEST(CInstallRegData, PathLinesAndSections) {
    // Nothing loads when the root is not HKEY_LOCAL_MACHINE, the path line is missing, the label
    // is empty, no path follows the root, or there are no entries.
    EXPECT_FALSE(InstallData("[Install]\nREGPATH=P,\"HKEY_CURRENT_USER\\Software\\X\"\nREGENTER=P,\"A\",1\n").Loaded());
    EXPECT_FALSE(InstallData("[Install]\nREGENTER=P,\"A\",1\n").Loaded());
    EXPECT_FALSE(InstallData("[Install]\nREGPATH=,\"HKEY_LOCAL_MACHINE\\Software\\X\"\nREGENTER=,\"A\",1\n").Loaded());
    EXPECT_FALSE(InstallData("[Install]\nREGPATH=P,\"HKEY_LOCAL_MACHINE\\\"\nREGENTER=P,\"A\",1\n").Loaded());
    EXPECT_FALSE(InstallData(WithPath("")).Loaded());

    // Only the install section counts, whatever the case of its name, and it ends at the next
    // header. Blanks around the equals sign and the commas are ignored.
    InstallData data(
        "[Version]\nREGPATH=V,\"HKEY_LOCAL_MACHINE\\Software\\Zorva\\KLV3\\Driver\\Test\"\n"
        "[install]\n"
        "REGPATH = P , \"HKEY_LOCAL_MACHINE\\Software\\Zorva\\KLV3\\Driver\\Test\"\n"
        "REGENTER = P , \"InSection\" , 7\n"
        "[Later]\n"
        "REGENTER=P,\"AfterSection\",8\n"
        "REGENTER=V,\"OtherSection\",9\n");
    ASSERT_TRUE(data.Loaded());
    EXPECT_EQ(data.Number(L"InSection"), 7);
    EXPECT_EQ(data.Number(L"AfterSection"), -1);
    EXPECT_EQ(data.Number(L"OtherSection"), -1);
    // The key must match as a whole; the parent of the path finds nothing.
    EXPECT_EQ(data.Number(L"InSection", L"Software\\Zorva\\KLV3\\Driver"), -1);
}

TEST(CIniFileReader, CsvFields) {
    // Fields count from 0. A quoted field keeps its outer quotes while doubled quotes inside
    // shrink to one. A field past the end, an empty one and one with an unclosed quote all give
    // empty text.
    struct Case {
        const wchar_t* value;
        int field;
        const wchar_t* expected;
    } cases[] = {
        {L"a,b,c", 0, L"a"},
        {L"a,b,c", 2, L"c"},
        {L"a,b,c", 3, L""},
        {L"\"x,y\",z", 0, L"\"x,y\""},
        {L"\"x,y\",z", 1, L"z"},
        {L"\"x\"tail,z", 0, L"\"x\"tail"},
        {L"\"a\"\"b\"", 0, L"\"a\"b\""},
        {L"a,\"open", 1, L""},
        {L"a,,c", 1, L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::wstring(CIniFileReader::GetCsvField(c.value, c.field)), c.expected)
            << c.value << " field " << c.field;
    }
    EXPECT_EQ(std::wstring(CIniFileReader::Unquote(L"\"q\"")), L"q");
    EXPECT_EQ(std::wstring(CIniFileReader::Unquote(L"q")), L"");
    // A single quote cannot serve as both the opening and the closing one.
    EXPECT_EQ(std::wstring(CIniFileReader::Unquote(L"\"")), L"");
}

TEST(CIniFileReader, RejectsMissingAndEmptyFiles) {
    CIniFileReader reader;
    EXPECT_FALSE(reader.Load(L""));
    EXPECT_FALSE(reader.Load(L"C:\\no\\such\\file.dat"));
    EXPECT_FALSE(reader.LoadText("", 0));
}
