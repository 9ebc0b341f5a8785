/*
 * Tests the class that writes command files for the tray program and reads them back. Build turns
 * the members into one switch per line in a new file in the temporary folder; SetText and Parse go
 * the other way, filling the members from a text and following a /FU switch into such a file.
 * Parsing can delete the file it has read, so the tests check which files remain as well as what
 * was read, and remove leftovers themselves.
 */
#include <gtest/gtest.h>

#include <string>

#include "CTrayCmdInfo.h"
#include "ProcessResources.h"
#include "SupportHost.h"
#include "TestSupport.h"

namespace {

std::wstring FolderOf(const CTrayCmdInfo& cmd) { return std::wstring(static_cast<LPCWSTR>(cmd.m_szTempFolder)); }

std::wstring WrittenPath(const CTrayCmdInfo& cmd) { return FolderOf(cmd) + static_cast<LPCWSTR>(cmd.m_szFileName); }

// A command file in the temporary folder with a "Z_K" name, as the library writes them.
std::wstring WriteTempCommandFile(const std::wstring& text) {
    wchar_t path[MAX_PATH];
    std::wstring folder = klvtest::TempFolder();
    // With 0 as its number GetTempFileNameW picks a free name and creates the file, so tests
    // running side by side get different ones.
    GetTempFileNameW(folder.c_str(), L"Z_K", 0, path);
    // The file holds bare UTF-16 text without a byte order mark or a closing zero; an empty text
    // gives an empty file.
    klvtest::WriteFileBytes(path, text.data(), text.size() * sizeof(wchar_t));
    return path;
}

std::wstring NameOnly(const std::wstring& path) { return path.substr(path.find_last_of(L'\\') + 1); }

struct Token {
    int result;
    std::wstring name, value;
};

Token TokenOf(const std::wstring& text, int index) {
    CTrayCmdInfo cmd;
    cmd.SetText(text.c_str());
    // Filled beforehand, so that a token which leaves a buffer untouched differs from one that
    // empties it.
    wchar_t name[CTrayCmdInfo::kTokenChars] = L"x", value[CTrayCmdInfo::kTokenChars] = L"x";
    int result = cmd.NextToken(index, name, value);
    return {result, name, value};
}

// Drops the result of Parse; tests that depend on it call Parse themselves.
void ParseText(CTrayCmdInfo& cmd, const std::wstring& text) {
    cmd.SetText(text.c_str());
    cmd.Parse();
}

}  // namespace

TEST(TrayCmdWriter, BuildWritesTheSwitchesInTableOrderAsUtf16WithLineFeeds) {
    CTrayCmdInfo cmd;
    cmd.m_fRemove = 1;
    cmd.m_fS = 2;   // any non-zero value is written for /S
    cmd.m_fDp = 2;  // only 1 is written for /DP
    cmd.m_fA = 1;
    ASSERT_TRUE(cmd.Build(L"Printer 1", L"C:\\ports\\p1.prn", L"KSI-100"));
    const std::wstring path = WrittenPath(cmd);
    EXPECT_EQ(NameOnly(path).substr(0, 3), L"Z_K");
    EXPECT_EQ(klvtest::ReadFileUtf16(path),
              L"/P \"Printer 1\"\n/O \"C:\\ports\\p1.prn\"\n/M \"KSI-100\"\n/S\n/R\n/A\n");
    // Takes the bare file name and looks for it in the temporary folder.
    EXPECT_TRUE(cmd.DeleteCmdFile(cmd.m_szFileName));
    EXPECT_FALSE(klvtest::FileExists(path));
}

TEST(TrayCmdWriter, EmptyFieldsAreNotWritten) {
    CTrayCmdInfo cmd;
    ASSERT_TRUE(cmd.Build(L"", L"USB001", L""));
    EXPECT_EQ(klvtest::ReadFileUtf16(WrittenPath(cmd)), L"/O \"USB001\"\n");
    cmd.DeleteCmdFile(cmd.m_szFileName);
}

TEST(TrayCmdWriter, NameWithQuoteIsWrittenCountedAndReadBackWhole) {
    const std::wstring name = L"Printer /A \"x\"";
    CTrayCmdInfo writer;
    ASSERT_TRUE(writer.Build(name.c_str(), L"LPT1:", L"KSI-100"));
    const std::wstring path = WrittenPath(writer);
    // A quote inside the name would end the value too early, so Build writes the length after the
    // switch letter. "Printer " has 8 characters, "/A " 3 and the quoted x 3, which gives /P14.
    EXPECT_EQ(klvtest::ReadFileUtf16(path), L"/P14 \"Printer /A \"x\"\"\n/O \"LPT1:\"\n/M \"KSI-100\"\n");

    CTrayCmdInfo reader;
    ParseText(reader, L"klvtray.exe /FU \"" + NameOnly(path) + L"\"");
    EXPECT_EQ(std::wstring(reader.m_szPrinterName), name);
    EXPECT_EQ(std::wstring(reader.m_szPortName), L"LPT1:");
    // The /A within the name lies inside the 14 counted characters and must not be taken for a
    // switch.
    EXPECT_EQ(reader.m_fA, 0);
    EXPECT_FALSE(klvtest::FileExists(path)) << "a command file is deleted after reading";
}

TEST(TrayCmdWriter, LineTooLongFailsAndDeletesTheFile) {
    CTrayCmdInfo cmd;
    // 270 characters are more than the 259 that a value may have when it is read back.
    const std::wstring longName(270, L'n');
    EXPECT_FALSE(cmd.Build(longName.c_str(), L"LPT1:", L"KSI-100"));
    EXPECT_FALSE(klvtest::FileExists(WrittenPath(cmd)));
}

TEST(TrayCmdReader, RoundTripOfEveryWrittenSwitch) {
    CTrayCmdInfo writer;
    writer.m_szDriverName = L"KLV Sample Inkjet";
    writer.m_szJob = L"17";
    writer.m_fS = writer.m_fRemove = writer.m_fE = writer.m_fU = writer.m_fC = 1;
    writer.m_szZvm = L"zvm";
    writer.m_fIconInstall = writer.m_fSpl = writer.m_fDp = writer.m_fA = 1;
    writer.m_szHwnd = L"123456";
    writer.m_szT = L"t";
    writer.m_szL = L"l";
    writer.m_szN = L"n";
    writer.m_szIC = L"ic";
    writer.m_szCN = L"cn";
    writer.m_fAsmrt = writer.m_fPpop = writer.m_fBsr = writer.m_fTd = 1;
    writer.m_szTC = L"tc";
    writer.m_szX = L"x";
    writer.m_szPS = L"ps";
    writer.m_szRP = L"rp";
    ASSERT_TRUE(writer.Build(L"\\\\server\\Printer", L"\\\\server\\share", L"KSI-100"));
    const std::wstring path = WrittenPath(writer);
    // Has to be read before the parse, which deletes the command file.
    const std::wstring written = klvtest::ReadFileUtf16(path);

    CTrayCmdInfo reader;
    ParseText(reader, L"/FU \"" + path + L"\"");
    EXPECT_EQ(std::wstring(reader.m_szPrinterName), L"\\\\server\\Printer");
    EXPECT_EQ(std::wstring(reader.m_szDriverName), L"KLV Sample Inkjet");
    EXPECT_EQ(std::wstring(reader.m_szPortName), L"\\\\server\\share");
    EXPECT_EQ(std::wstring(reader.m_szModelID), L"KSI-100");
    EXPECT_EQ(std::wstring(reader.m_szJob), L"17");
    EXPECT_EQ(std::wstring(reader.m_szZvm), L"zvm");
    // The window handle comes back as a number, while the writer was given it as text; the text
    // member is therefore set again before the second Build.
    EXPECT_EQ(reader.m_nHwnd, 123456);
    for (int flag : {reader.m_fS, reader.m_fRemove, reader.m_fE, reader.m_fU, reader.m_fC, reader.m_fIconInstall,
                     reader.m_fSpl, reader.m_fDp, reader.m_fA, reader.m_fPpop, reader.m_fBsr, reader.m_fTd})
        EXPECT_EQ(flag, 1);
    EXPECT_EQ(std::wstring(reader.m_szIC), L"ic");
    EXPECT_EQ(std::wstring(reader.m_szRP), L"rp");
    // The reader ignores /CN, /ASMRT and /TC.
    EXPECT_TRUE(reader.m_szCN.IsEmpty());
    EXPECT_EQ(reader.m_fAsmrt, 0);
    EXPECT_TRUE(reader.m_szTC.IsEmpty());

    // Written again from what was read (without the ignored ones), the bytes are the same.
    reader.m_szHwnd = L"123456";
    reader.m_szCN = L"cn";
    reader.m_fAsmrt = 1;
    reader.m_szTC = L"tc";
    // Copies, so that the arguments do not point into members of the same object that Build works
    // on.
    CWStr printer = reader.m_szPrinterName, port = reader.m_szPortName, model = reader.m_szModelID;
    ASSERT_TRUE(reader.Build(printer, port, model));
    EXPECT_EQ(klvtest::ReadFileUtf16(WrittenPath(reader)), written);
    reader.DeleteCmdFile(reader.m_szFileName);
}

// Each case asks for the switch with the given index, counted from 0. A plain value ends at the
// next quote or at the end of the line. A counted one is taken by its length, quotes included, and
// a token that fails also hides the switches behind it.
TEST(TrayCmdReader, TokenTable) {
    struct Case {
        const wchar_t* text;
        int index;
        // The length of the value, 0 for a switch without one, or -1 when there is no such token
        // or it cannot be read. For a counted value it is the written count, even when the text is
        // too short: /P50 with three characters gives 50 and an empty value. A letter among the
        // digits is skipped, so /P1x2 counts as 12.
        int result;
        const wchar_t* name;
        const wchar_t* value;
    } cases[] = {
        {L"/P \"Printer /A \"x\"\"\n", 0, 11, L"P", L"Printer /A "},
        {L"/P14 \"Printer /A \"x\"\"\n", 0, 14, L"P", L"Printer /A \"x\""},
        {L"/P14 \"Printer /A \"x\"\"\n/R\n", 1, 0, L"R", L""},
        {L"/R", 0, 0, L"R", L""},
        {L"/r \"\"", 0, 0, L"r", L""},
        {L"/EF \"hklm\"", 0, 4, L"EF", L"hklm"},
        {L"/P \"open quote\n/R\n", 0, 10, L"P", L"open quote"},
        {L"/P \"a\"\r\n/O \"b\"\r\n", 1, 1, L"O", L"b"},
        {L"no switch here", 0, -1, L"", L""},
        {L"/P \"a\"", 1, -1, L"", L""},
        // Counted lengths: too long for the text, above 259, or beyond any integer.
        {L"/P50 \"abc\"", 0, 50, L"P", L""},
        {L"/P300 \"abc\"\n/R\n", 0, -1, L"", L""},
        {L"/P300 \"abc\"\n/R\n", 1, -1, L"", L""},
        {L"/P99999999999999999999999 \"abc\"\n/R\n", 1, -1, L"", L""},
        {L"/P2 \"a", 0, 2, L"P", L""},  // the text ends before the counted value
        {L"/P2 \"ab\"", 0, 2, L"P", L"ab"},
        {L"/P4 \"ab", 0, 4, L"P", L""},
        {L"/P1x2 ", 0, 12, L"P", L""},
    };
    for (const Case& c : cases) {
        Token t = TokenOf(c.text, c.index);
        EXPECT_EQ(t.result, c.result) << c.text << " #" << c.index;
        EXPECT_EQ(t.name, c.name) << c.text << " #" << c.index;
        EXPECT_EQ(t.value, c.value) << c.text << " #" << c.index;
    }
}

TEST(TrayCmdReader, LongValuesAndNamesEndTheParse) {
    const std::wstring value259(259, L'v');
    // 259 characters is the longest value that is accepted; the case below has one more.
    Token ok = TokenOf(L"/P \"" + value259 + L"\" ", 0);
    EXPECT_EQ(ok.result, 259);
    EXPECT_EQ(ok.value, value259);

    // The model is read first and stays set, the printer's value fails, and the parse ends before
    // it reaches /R.
    CTrayCmdInfo cmd;
    ParseText(cmd, L"/M \"KSI-100\" /P \"" + std::wstring(260, L'v') + L"\" /R");
    EXPECT_EQ(std::wstring(cmd.m_szModelID), L"KSI-100");
    EXPECT_TRUE(cmd.m_szPrinterName.IsEmpty());
    EXPECT_EQ(cmd.m_fRemove, 0) << "switches after the failing token are not read";

    Token longName = TokenOf(L"/" + std::wstring(300, L'N') + L" \"v\"", 0);
    EXPECT_EQ(longName.result, -1);
}

TEST(TrayCmdReader, FlagsAndOriginVariants) {
    // A flag counts as set once its switch is there, in either case and whatever value follows it.
    for (const wchar_t* text : {L"/R", L"/r", L"/R \"\"", L"/R \"ignored\""}) {
        CTrayCmdInfo cmd;
        ParseText(cmd, text);
        EXPECT_EQ(cmd.m_fRemove, 1) << text;
    }
    // The origin is 1 for HKCU, 2 for HKLM and 0 for any other text; neither the switch nor its
    // value depends on case.
    struct {
        const wchar_t* text;
        int from;
    } origins[] = {{L"/EF \"HKCU\"", 1}, {L"/EF \"hklm\"", 2}, {L"/EF \"HKCX\"", 0}, {L"/ef \"HkCu\"", 1}};
    for (const auto& o : origins) {
        CTrayCmdInfo cmd;
        ParseText(cmd, o.text);
        EXPECT_EQ(cmd.m_IconFrom, o.from) << o.text;
    }
}

TEST(TrayCmdReader, CrLfFileGivesTheSameSwitches) {
    const std::wstring lf = L"/P \"Printer\"\n/O \"Port\"\n/M \"Model\"\n/R\n/HWND \"42\"\n";
    std::wstring crlf;
    // Each line feed becomes a carriage return and a line feed. The added character must neither
    // end up in a value nor hide the switch on the next line.
    for (wchar_t ch : lf) crlf += ch == L'\n' ? std::wstring(L"\r\n") : std::wstring(1, ch);
    CTrayCmdInfo a, b;
    ParseText(a, lf);
    ParseText(b, crlf);
    for (const CTrayCmdInfo* cmd : {&a, &b}) {
        EXPECT_EQ(std::wstring(cmd->m_szPrinterName), L"Printer");
        EXPECT_EQ(std::wstring(cmd->m_szPortName), L"Port");
        EXPECT_EQ(std::wstring(cmd->m_szModelID), L"Model");
        EXPECT_EQ(cmd->m_fRemove, 1);
        EXPECT_EQ(cmd->m_nHwnd, 42);
    }
}

TEST(TrayCmdReader, BareFileNameIsFoundInTheTempFolderAndEfKeepsTheFile) {
    const std::wstring path = WriteTempCommandFile(L"/P \"Logon printer\"\n");
    CTrayCmdInfo cmd;
    ParseText(cmd, L"\"klvtray.exe\" /FU \"" + NameOnly(path) + L"\" /EF \"HKCU\"");
    EXPECT_EQ(std::wstring(cmd.m_szPrinterName), L"Logon printer");
    EXPECT_EQ(cmd.m_IconFrom, 1);
    // The member keeps the name as it stood after /FU, not the full path at which the file was
    // found.
    EXPECT_EQ(std::wstring(cmd.m_szCmdFilePath), NameOnly(path));
    EXPECT_TRUE(klvtest::FileExists(path)) << "a logon entry's command file stays";
    DeleteFileW(path.c_str());
}

TEST(TrayCmdReader, MissingOrOversizedCommandFileFailsTheParse) {
    CTrayCmdInfo cmd;
    cmd.SetText(L"/M \"KSI-100\" /FU \"Z_Knot_there.tmp\"");
    EXPECT_FALSE(cmd.Parse());
    // What was read before the failing /FU stays set, so a result of false does not mean that the
    // members are empty.
    EXPECT_EQ(std::wstring(cmd.m_szModelID), L"KSI-100");

    // Grows in steps of three characters to 20001, which is 40002 bytes in the file.
    std::wstring huge;
    while (huge.size() < 20000) huge += L"/R\n";
    const std::wstring path = WriteTempCommandFile(L"/P \"big\"\n" + huge);
    CTrayCmdInfo big;
    big.SetText((L"/FU \"" + path + L"\"").c_str());
    EXPECT_FALSE(big.Parse());
    // /P is the first switch in the file and is still not taken: an oversized file is refused as a
    // whole, not read up to some limit.
    EXPECT_TRUE(big.m_szPrinterName.IsEmpty());
    DeleteFileW(path.c_str());
}

TEST(TrayCmdReader, NestedCommandFileIsFollowedOnceAndNeverIntoItself) {
    // C is named by B, which is named by A: A and B are read, C is not.
    const std::wstring c = WriteTempCommandFile(L"/X \"from C\"\n");
    const std::wstring b = WriteTempCommandFile(L"/PS \"from B\"\n/FU \"" + c + L"\"\n");
    const std::wstring a = WriteTempCommandFile(L"/P \"from A\"\n/FU \"" + b + L"\"\n");
    CTrayCmdInfo cmd;
    // The command line leads to A and A leads to B. The /FU inside B would be one step too deep,
    // so C is neither read nor deleted.
    cmd.SetText((L"/FU \"" + a + L"\"").c_str());
    EXPECT_TRUE(cmd.Parse());
    EXPECT_EQ(std::wstring(cmd.m_szPrinterName), L"from A");
    EXPECT_EQ(std::wstring(cmd.m_szPS), L"from B");
    EXPECT_TRUE(cmd.m_szX.IsEmpty());
    EXPECT_FALSE(klvtest::FileExists(a));
    EXPECT_FALSE(klvtest::FileExists(b));
    EXPECT_TRUE(klvtest::FileExists(c));
    DeleteFileW(c.c_str());

    // A file naming itself is read once.
    const std::wstring self = WriteTempCommandFile(L"");
    const std::wstring selfText = L"/P \"self\"\n/FU \"" + self + L"\"\n";
    klvtest::WriteFileBytes(self, selfText.data(), selfText.size() * sizeof(wchar_t));
    CTrayCmdInfo selfCmd;
    selfCmd.SetText((L"/FU \"" + self + L"\"").c_str());
    EXPECT_TRUE(selfCmd.Parse());
    EXPECT_EQ(std::wstring(selfCmd.m_szPrinterName), L"self");
    EXPECT_FALSE(klvtest::FileExists(self));
}

TEST(TrayCmdReader, OnlyTempCommandFilesAreDeletedAfterReading) {
    klvtest::ScopedTempDir dir;  // a folder below the temporary folder, not the folder itself
    const std::wstring text = L"/P \"kept\"\n";
    const std::wstring outside = dir.File(L"Z_Koutside.tmp");
    const std::wstring otherName = klvtest::TempFolder() + L"\\klv_not_a_command_file.txt";
    // Each file meets just one of the two conditions for deletion: the first has the Z_K name but
    // lies in another folder, the second lies in the temporary folder but has another name.
    for (const std::wstring& path : {outside, otherName}) {
        ASSERT_TRUE(klvtest::WriteFileBytes(path, text.data(), text.size() * sizeof(wchar_t)));
        CTrayCmdInfo cmd;
        cmd.SetText((L"/FU \"" + path + L"\"").c_str());
        EXPECT_TRUE(cmd.Parse());
        EXPECT_EQ(std::wstring(cmd.m_szPrinterName), L"kept");
        EXPECT_TRUE(klvtest::FileExists(path)) << "must not delete " << std::string(path.begin(), path.end());
        // The direct call refuses as well, so the rule does not depend on the parser checking it
        // first.
        EXPECT_FALSE(cmd.DeleteCmdFile(path.c_str()));
        EXPECT_TRUE(klvtest::FileExists(path));
    }
    DeleteFileW(otherName.c_str());
}

TEST(TrayCmdReader, FindSwitchValueReadsTheLogonCommandLine) {
    // The path has 17 + 200 + 13 = 230 characters and a space within its quotes; the search must
    // get past it to reach the switches.
    const std::wstring program = L"C:\\Program Files\\" + std::wstring(200, L'x') + L"\\klvpanel.EXE";
    CTrayCmdInfo cmd;
    cmd.SetText((L"\"" + program + L"\" /FU \"C:\\temp\\Z_K1.tmp\" /EF \"HKCU\"").c_str());
    EXPECT_EQ(std::wstring(cmd.FindSwitchValue(L"fu")), L"C:\\temp\\Z_K1.tmp");
    EXPECT_EQ(std::wstring(cmd.FindSwitchValue(L"EF")), L"HKCU");
    EXPECT_TRUE(cmd.FindSwitchValue(L"P").IsEmpty());
}

namespace {

// One command file of each kind the reader meets, read the way the tray program reads it.
struct ParseCase {
    const char* label;
    std::wstring fileText;  // written to a fresh temporary command file named by /FU; empty: none
    std::wstring lineTail;  // after the /FU switch (or alone)
};

// The device names can be opened although there is no file behind them, while the other names fail
// in different ways. Each case therefore leaves the reading code by another route, and a handle
// must be closed on every one.
const ParseCase kParseCases[] = {
    {"complete", L"/P \"KLV No Such Printer\"\n/D \"KLV No Such Driver\"\n/O \"KLVTEST:\"\n/M \"KSI-100\"\n", L""},
    {"completed from the printer", L"/P \"KLV No Such Printer\"\n", L""},
    {"network printer", L"/P \"\\\\\\\\klv-none\\\\share\"\n", L""},
    {"kept by /EF", L"/P \"KLV No Such Printer\"\n", L" /EF \"HKCU\""},
    {"missing file", L"", L" /FU \"Z_Knot_there.tmp\""},
    {"console", L"", L" /FU \"CON\""},
    {"console input", L"", L" /FU \"CONIN$\""},
    {"null device", L"", L" /FU \"NUL\""},
    {"pipe", L"", L" /FU \"\\\\.\\pipe\\klv-none\""},
    {"folder", L"", L" /FU \".\\\""},
};

void ParseOnce(const ParseCase& c) {
    std::wstring line = L"\"klvtray.exe\"";
    std::wstring path;
    if (!c.fileText.empty()) {
        // A new file for each call, because the parse may delete the one it reads.
        path = WriteTempCommandFile(c.fileText);
        line += L" /FU \"" + path + L"\"";
    }
    line += c.lineTail;
    CTrayCmdInfo cmd;
    cmd.SetText(line.c_str());
    // The tray program's behaviour is needed for the parse alone, so the process-wide setting is
    // put back right after it.
    SetSupportHost(SupportHost::TrayProgram);
    cmd.Parse();
    SetSupportHost(SupportHost::Library);
    // Needed where /EF keeps the file; where the parse has deleted it already, the call just
    // fails.
    if (!path.empty()) DeleteFileW(path.c_str());
}

}  // namespace

// Reading a command file of any kind leaves no handle behind.
TEST(TrayCmdReader, ReadingLeavesNoHandle) {
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE(c.label);
        for (int i = 0; i < 2; ++i) ParseOnce(c);  // what the process keeps once
        const size_t before = klvtest::CountProcessHandles();
        // A count of zero would mean that the counting itself failed, and comparing two zeros
        // would then prove nothing.
        ASSERT_GT(before, 0u);
        // Twenty rounds turn a loss of one handle per parse into a difference of 20.
        for (int i = 0; i < 20; ++i) ParseOnce(c);
        EXPECT_EQ(klvtest::CountProcessHandles(), before);
    }
}
