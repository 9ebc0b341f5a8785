// Shared by the channel tests: a message-only window that records the messages the channel
// threads post to it, with a pump that waits for them under a deadline.
#pragma once
#include <windows.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "BindingFixture.h"

namespace channeltest {

struct PostedMessage {
    UINT uMsg;
    WPARAM wParam;
    LPARAM lParam;
    DWORD dwTick;  // when it was posted (GetMessageTime)
};

class MessageSink {
public:
    MessageSink();
    ~MessageSink();
    MessageSink(const MessageSink&) = delete;
    MessageSink& operator=(const MessageSink&) = delete;

    HWND Window() const { return m_hWnd; }
    // Called for every recorded message while it is handled (the owner's side).
    std::function<void(const PostedMessage&)> OnMessage;

    // Pumps messages until nCount messages of uMsg (0: any of the recorded ones) have been
    // recorded or dwTimeoutMs passed; true when they arrived.
    bool WaitFor(size_t nCount, DWORD dwTimeoutMs, UINT uMsg = 0);
    // Pumps messages for dwMilliseconds.
    void Pump(DWORD dwMilliseconds);
    std::vector<PostedMessage> Messages(UINT uMsg = 0) const;

private:
    static LRESULT CALLBACK WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    size_t Count(UINT uMsg) const { return Messages(uMsg).size(); }

    HWND m_hWnd = nullptr;
    std::vector<PostedMessage> m_Messages;
};

// The trace log switched on for the scope, written into an empty file that the scope removes
// again. The trace file and switch are the process's: one capture at a time.
class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    // What was written so far.
    std::wstring Text() const;
    // How often the text holds line.
    size_t Count(const std::wstring& line) const;
};

// A printer simulator session with the simulator's folder in the library search and a
// fresh module state for each test; derived fixtures apply their script in SetUp.
class SimulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        dllDir.emplace(bindingtest::SimulatorDir());
        ASSERT_TRUE(dllDir->Ok());
        ResetModuleState();
        base = CTqApiBase::GetInstance();
    }
    void TearDown() override { ResetModuleState(); }

    tqsim::ScopedPrinterSimulator sim;
    std::optional<bindingtest::ScopedDllDirectory> dllDir;
    CTqApiBase* base = nullptr;  // the module's binding, fresh for each test
};

}  // namespace channeltest
