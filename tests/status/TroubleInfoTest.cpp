// Troubleshooting help of a status: the driver's utility library (stand-ins KLVUTIL and
// KLVUTILNS, the latter without UtIsSupportTypeW) or the resource library's help resource.
#include "SampleDriverPrinter.h"
#include "CPrinterStatus.h"
#include "CStatusInfo.h"
#include "ReplyBytes.h"
#include "PrinterSimulatorScript.h"
#include "TestSupport.h"
#include "TqApiDefs.h"
#include <optional>

using namespace statustest;

namespace {

// An environment variable of this process, restored at the end.
class ScopedEnvironment {
public:
    ScopedEnvironment(const wchar_t* name, const wchar_t* value) : m_name(name) {
        SetEnvironmentVariableW(name, value);
    }
    ~ScopedEnvironment() { SetEnvironmentVariableW(m_name.c_str(), nullptr); }

private:
    std::wstring m_name;
};

class TroubleInfo : public SampleDriverPrinter {
protected:
    // The troubleshooting of the status number (on the local channel with a ready reply).
    TsInfo Trouble(int iStatusNo) {
        const Bytes reply = TextReply("ST:04;\f");
        auto status = m_info.CreateStatusObject(TQ_CHANNEL_LOCAL, reply.data(), static_cast<int>(reply.size()),
                                                iStatusNo, 0, FALSE);
        TsInfo trouble;
        trouble.dwType = 99;
        if (!status) {
            ADD_FAILURE() << "no status";
            return trouble;
        }
        EXPECT_EQ(status->GetTroubleInfo(&trouble), trouble.dwType);
        return trouble;
    }

    void SetUp() override {
        SampleDriverPrinter::SetUp();
        m_info.Initialize(InstallFile(L"KLVSMPL.PRF").c_str());
        m_dllCookie = AddDllDirectory((klvtest::TestbedDir() + L"\\tqapi").c_str());
        ASSERT_NE(nullptr, m_dllCookie);
    }

    void TearDown() override {
        if (m_dllCookie != nullptr) {
            RemoveDllDirectory(m_dllCookie);
        }
        SampleDriverPrinter::TearDown();
    }

    // The printer offers its default local channel: for commands, or as a network channel.
    void OfferLocalChannel(bool bCommands) {
        tqsim::PrinterSimulatorScript script;
        script.Printer(Printer()).Channel(TQ_CHANNEL_LOCAL, bCommands ? 0x0007 : 0x8007);
        ASSERT_TRUE(m_simulator.Apply(script));
    }

    CStatusInfo m_info;
    tqsim::ScopedPrinterSimulator m_simulator;
    DLL_DIRECTORY_COOKIE m_dllCookie = nullptr;
};

}  // namespace

TEST_F(TroubleInfo, HelpResourceWithoutReplacementIndex) {
    UseModel(L"KSI-100");
    const TsInfo jam = Trouble(6);  // troubleshooting number 2, no replacement index
    EXPECT_EQ(TROUBLESHOOT_TYPE_TEXT, jam.dwType);
    EXPECT_EQ(FindResourceW(Resources(), MAKEINTRESOURCEW(11012), RT_RCDATA), jam.hResource);
    EXPECT_TRUE(jam.strText.IsEmpty());
    EXPECT_EQ(TROUBLESHOOT_TYPE_NONE, Trouble(1).dwType);  // number 0: no resource 11010
}

TEST_F(TroubleInfo, InkWindowWithoutLocalCommands) {
    UseModel(L"KSI-100");
    const TsInfo inkOut = Trouble(2);
    EXPECT_EQ(TROUBLESHOOT_TYPE_WINDOW, inkOut.dwType);
    EXPECT_EQ(0, inkOut.wReplaceIndex);
    const TsInfo inkLow = Trouble(20);
    EXPECT_EQ(TROUBLESHOOT_TYPE_WINDOW, inkLow.dwType);
    EXPECT_EQ(1, inkLow.wReplaceIndex);
}

TEST_F(TroubleInfo, LocalCommandsAskTheUtility) {
    UseModel(L"KSI-100");
    OfferLocalChannel(true);
    klvtest::ScopedTempDir dir;
    ScopedEnvironment log(L"KLV_UTILITY_LOG", dir.File(L"utility.log").c_str());
    EXPECT_EQ(TROUBLESHOOT_TYPE_WINDOW, Trouble(2).dwType);  // UtIsSupportTypeW(…, 0) answers 0
    const std::vector<uint8_t> calls = klvtest::ReadFileBytes(dir.File(L"utility.log"));
    EXPECT_EQ("UtIsSupportTypeW|KLV Status Model Printer|KLV Sample Inkjet|(null)|(null)|0\n",
              std::string(calls.begin(), calls.end()));
    {
        ScopedEnvironment support(L"KLV_UTILITY_SUPPORT_0", L"1");
        EXPECT_EQ(TROUBLESHOOT_TYPE_UTILITY, Trouble(2).dwType);
        EXPECT_EQ(0, Trouble(20).wReplaceIndex);
    }
    // Status 19 needs the model's SetupUtility, which KSI-100 does not set.
    EXPECT_EQ(TROUBLESHOOT_TYPE_WINDOW, Trouble(19).dwType);
}

TEST_F(TroubleInfo, SetupUtility) {
    UseModel(L"KSI-200", L"KLVUTIL.DLL");
    OfferLocalChannel(true);
    const TsInfo setup = Trouble(19);
    EXPECT_EQ(TROUBLESHOOT_TYPE_SETUP, setup.dwType);
    EXPECT_EQ(0, setup.wReplaceIndex);
    OfferLocalChannel(false);
    EXPECT_EQ(TROUBLESHOOT_TYPE_WINDOW, Trouble(19).dwType);
}

// With local commands, a utility library without UtIsSupportTypeW offers its replacement
// utility, not the window; without local commands it offers the window.
TEST_F(TroubleInfo, UtilityWithoutSupportQuery) {
    UseModel(L"KSI-200");  // KLVUTILNS.DLL
    OfferLocalChannel(true);
    const TsInfo local = Trouble(2);
    EXPECT_EQ(TROUBLESHOOT_TYPE_UTILITY, local.dwType);
    EXPECT_EQ(0, local.wReplaceIndex);
    OfferLocalChannel(false);
    EXPECT_EQ(TROUBLESHOOT_TYPE_WINDOW, Trouble(2).dwType);
}

TEST_F(TroubleInfo, NoUtilityFallsBackToTheHelpResource) {
    UseModel(L"KSI-100", L"NOSUCHUTIL.DLL");
    const TsInfo trouble = Trouble(2);  // troubleshooting number 1
    EXPECT_EQ(TROUBLESHOOT_TYPE_TEXT, trouble.dwType);
    EXPECT_EQ(FindResourceW(Resources(), MAKEINTRESOURCEW(11011), RT_RCDATA), trouble.hResource);
}

TEST_F(TroubleInfo, NoProfileNoTroubleshooting) {
    UseModel(L"KSI-100");
    m_info.Initialize(nullptr);
    EXPECT_TRUE(m_info.GetProfilePath().IsEmpty());
    EXPECT_EQ(TROUBLESHOOT_TYPE_NONE, Trouble(6).dwType);
    EXPECT_EQ(TROUBLESHOOT_TYPE_NONE, Trouble(2).dwType);
}

// TSSnnn = 0 in the user's language section switches troubleshooting number nnn off.
TEST_F(TroubleInfo, LanguageSectionSwitchesHelpOff) {
    UseModel(L"KSI-100");
    const std::wstring profile = InstallFile(L"KLVTSS.PRF");
    ASSERT_TRUE(CopyFileW(InstallFile(L"KLVSMPL.PRF").c_str(), profile.c_str(), FALSE));
    for (const wchar_t* section : {L"English", L"German", L"Japanese"}) {
        WritePrivateProfileStringW(section, L"TSS001", L"0", profile.c_str());
    }
    m_info.Initialize(profile.c_str());
    EXPECT_EQ(TROUBLESHOOT_TYPE_NONE, Trouble(2).dwType);  // number 1: off
    EXPECT_EQ(TROUBLESHOOT_TYPE_TEXT, Trouble(6).dwType);  // number 2: on
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, profile.c_str());
    DeleteFileW(profile.c_str());
}
