// The recorder's thread queue: what the tray controller posts and the quit
// signals, and the look ahead for a stop or quit that a waiting card start
// makes without taking anything away.

#include "recorder/ipc_message_source.h"

#include "platform/ipc/posting.h"
#include "platform/ipc/runtime_folder.h"
#include "platform/ui/messages.h"
#include "recorder/recorder_messages.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

using namespace recorder;

class IpcMessageSourceTest : public ::testing::Test {
protected:
    IpcMessageSourceTest() { setenv(platform::ipc::kRuntimeFolderVariable, (temp_ / "ipc").c_str(), 1); }
    ~IpcMessageSourceTest() override { unsetenv(platform::ipc::kRuntimeFolderVariable); }

    void Post(uint32_t message) { ASSERT_TRUE(platform::ipc::PostThreadMessage(getpid(), message)); }

    testsupport::TempDir temp_;
};

TEST_F(IpcMessageSourceTest, LookingForAStopKeepsTheMessagesInOrder) {
    IpcMessageSource source;
    EXPECT_FALSE(source.StopOrQuitWaiting());
    Post(WM_REC_PAUSE);
    Post(WM_REC_START);
    EXPECT_FALSE(source.StopOrQuitWaiting());
    Post(WM_REC_STOP);
    Post(WM_REC_PAUSE);
    EXPECT_TRUE(source.StopOrQuitWaiting());
    EXPECT_TRUE(source.StopOrQuitWaiting());

    std::vector<uint32_t> taken;
    uint32_t message = 0;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(source.GetMessage(message));
        taken.push_back(message);
    }
    EXPECT_EQ(taken, (std::vector<uint32_t>{WM_REC_PAUSE, WM_REC_START, WM_REC_STOP, WM_REC_PAUSE}));
    EXPECT_FALSE(source.StopOrQuitWaiting());
}

TEST_F(IpcMessageSourceTest, QuitMessageAndSignalAreSeenAhead) {
    IpcMessageSource source;
    Post(WM_REC_START);
    Post(platform::ui::WM_QUIT);
    EXPECT_TRUE(source.StopOrQuitWaiting());
    uint32_t message = 0;
    ASSERT_TRUE(source.GetMessage(message));
    EXPECT_EQ(message, WM_REC_START);
    EXPECT_FALSE(source.GetMessage(message));

    // The source blocks the signal in this thread: it waits for the source.
    ASSERT_EQ(pthread_kill(pthread_self(), SIGTERM), 0);
    EXPECT_TRUE(source.StopOrQuitWaiting());
    EXPECT_FALSE(source.GetMessage(message));
    EXPECT_FALSE(source.StopOrQuitWaiting());
}

}  // namespace
