// Shared by the binding tests: a printer simulator session for this process, the simulator's
// folder (or another) added to the library search, and a fresh module state (and so a fresh binding) for each test.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "CTqApiBase.h"
#include "ModuleState.h"
#include "PrinterSimulatorScript.h"
#include "TestSupport.h"

namespace bindingtest {

inline constexpr wchar_t kPrinter[] = L"Sim Printer";
inline constexpr char kPrinterA[] = "Sim Printer";
inline constexpr char kDeviceId[] = "MFG:Zorva;CMD:D4,ESCPL2;MDL:KSI-100;CLS:PRINTER;";

inline std::wstring SimulatorDir() { return klvtest::TestbedDir() + L"\\tqapi"; }

// A folder in the library search for the test's lifetime (AddDllDirectory).
class ScopedDllDirectory {
public:
    explicit ScopedDllDirectory(const std::wstring& dir) : m_cookie(AddDllDirectory(dir.c_str())) {}
    ~ScopedDllDirectory() {
        if (m_cookie) RemoveDllDirectory(m_cookie);
    }
    ScopedDllDirectory(const ScopedDllDirectory&) = delete;
    ScopedDllDirectory& operator=(const ScopedDllDirectory&) = delete;
    bool Ok() const { return m_cookie != nullptr; }

private:
    DLL_DIRECTORY_COOKIE m_cookie;
};

// The usual printer: the default local channel and a network channel, one status reply.
inline tqsim::PrinterSimulatorScript StandardScript() {
    tqsim::PrinterSimulatorScript script;
    script.Printer(kPrinter)
        .DeviceId(kDeviceId)
        .Channel(TQ_CHANNEL_LOCAL, 0x0007)
        .Channel(TQ_CHANNEL_NETWORK, 0x8007)
        .Status(tqsim::TextBytes("@BDC ST2\r\nST:04;"));
    return script;
}

class BindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        dllDir.emplace(SimulatorDir());
        ASSERT_TRUE(dllDir->Ok());
        ASSERT_TRUE(sim.Apply(StandardScript()));
        ResetModuleState();
        base = CTqApiBase::GetInstance();
    }
    void TearDown() override { ResetModuleState(); }

    // The calls of one entry point since the log was last cleared.
    size_t Count(const std::string& entry) const { return sim.Calls(entry).size(); }

    tqsim::ScopedPrinterSimulator sim;
    std::optional<ScopedDllDirectory> dllDir;
    CTqApiBase* base = nullptr;  // the module's binding, fresh for each test
};

}  // namespace bindingtest
