// The application object and the headless back end: timers on the
// installable tick, the loop, descriptor watches, guarded handlers and
// message boxes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <stdexcept>
#include <utility>
#include <string>
#include <vector>

#include "platform/base/debug_output.h"
#include "platform/base/message_box_flags.h"
#include "platform/base/message_box_interceptor.h"
#include "platform/base/tick.h"
#include "platform/forms/headless_forms_backend.h"
#include "platform/forms/message_dialog.h"
#include "platform/forms/tapplication.h"
#include "platform/forms/tapplication_events.h"
#include "platform/forms/tform.h"
#include "platform/forms/ttimer.h"

namespace {

using namespace platform::forms;

// Fixture state shared by every test here. Google Test builds the members before it calls SetUp,
// so `form_` is created before SetUp installs a fresh headless back end. `time_` fakes the
// installed tick, starting at 1000 ms, so each TickCount reading below is 1000 plus the advances
// made so far.
class ApplicationTest : public testing::Test {
protected:
    void SetUp() override { InstallFormsBackend(std::make_unique<HeadlessFormsBackend>()); }
    platform::ScopedFakeTime time_{1000};
    ObjectPtr<TForm> form_ = Create<TForm>(nullptr);
};

// Shows that a timer needs both Enabled and an OnTimer handler to run. The test also checks the
// order in which two timers fire when they are due on the same tick.
TEST_F(ApplicationTest, TimersTickOnTheInstalledClockOnlyWhileEnabledWithAHandler) {
    auto& fast = CreateOwned<TTimer>(*form_);
    auto& slow = CreateOwned<TTimer>(*form_);
    auto& idle = CreateOwned<TTimer>(*form_);
    std::vector<std::string> ticks;
    fast.SetInterval(10);
    fast.SetOnTimer([&](platform::forms::Persistent&) { ticks.push_back("fast@" + std::to_string(platform::TickCount())); });
    slow.SetEnabled(false);
    slow.SetInterval(100);
    slow.SetOnTimer([&](platform::forms::Persistent&) {
        ticks.push_back("slow@" + std::to_string(platform::TickCount()));
        Application().Terminate();
    });
    idle.SetInterval(5);  // no handler: never runs
    // Enabled is on by default, so `fast` has everything it needs. `slow` was switched off, and
    // `idle` has an interval but no handler.
    EXPECT_TRUE(fast.Running());
    EXPECT_FALSE(slow.Running());
    EXPECT_FALSE(idle.Running());

    // After 9 ms, the 10 ms interval has not yet elapsed, so nothing fires. One more millisecond
    // makes `fast` due at 1010.
    time_.time().Advance(9);
    Application().ProcessMessages();
    EXPECT_TRUE(ticks.empty());
    time_.time().Advance(1);
    Application().ProcessMessages();
    EXPECT_EQ(ticks, std::vector<std::string>{"fast@1010"});

    // With the new handler, `fast` enables `slow` on its third tick, at 1030. From then on, `slow`
    // is due 100 ms later, at 1130. That is also `fast`'s thirteenth tick, and the expected list
    // shows `fast` firing before `slow` there.
    fast.SetOnTimer([&](platform::forms::Persistent&) {
        ticks.push_back("fast@" + std::to_string(platform::TickCount()));
        if (ticks.size() == 3) slow.SetEnabled(true);
    });
    Application().Run();  // the slow timer ends it, 100 ms after the fast one enabled it
    EXPECT_EQ(ticks, (std::vector<std::string>{"fast@1010", "fast@1020", "fast@1030", "fast@1040", "fast@1050",
                                               "fast@1060", "fast@1070", "fast@1080", "fast@1090", "fast@1100",
                                               "fast@1110", "fast@1120", "fast@1130", "slow@1130"}));
    EXPECT_TRUE(Application().Terminated());
}

// Exceptions thrown from a timer handler are passed to OnException and to the debug output.
// Message processing carries on afterwards.
TEST_F(ApplicationTest, EscapedExceptionsGoToOnExceptionThenTheDebugOutputAndTheLoopGoesOn) {
    auto& events = CreateOwned<TApplicationEvents>(*form_);
    int handled = 0;
    events.OnException = [&](Persistent&, const std::exception_ptr&) { ++handled; };
    auto& timer = CreateOwned<TTimer>(*form_);
    int ticks = 0;
    timer.SetInterval(10);
    timer.SetOnTimer([&](Persistent&) {
        // Only the first two ticks throw, so the third tick is a normal run. This is why `handled`
        // ends at 2 while `ticks` ends at 3.
        if (++ticks < 3) throw std::runtime_error("tick failed");
    });
    platform::DebugCapture debug;
    // Each pass advances the time by exactly one interval, so each ProcessMessages call fires the
    // timer once.
    for (int i = 0; i < 3; ++i) {
        time_.time().Advance(10);
        Application().ProcessMessages();
    }
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(handled, 2);
    EXPECT_TRUE(debug.Contains("application: exception tick failed"));
}

TEST_F(ApplicationTest, WatchedDescriptorsRunTheirHandlerWhenReadable) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string received;
    const auto id = Application().WatchDescriptor(fds[0], [&] {
        char buffer[16];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0) received.append(buffer, static_cast<size_t>(n));
    });
    // Nothing has been written to the pipe yet, so processing messages must not call the handler.
    Application().ProcessMessages();
    EXPECT_EQ(received, "");
    ASSERT_EQ(write(fds[1], "hi", 2), 2);
    // No timer: the loop waits on the descriptor.
    CurrentFormsBackend().Run([&] { return !received.empty(); });
    EXPECT_EQ(received, "hi");
    // The watch is removed before the descriptors are closed, so the loop is left with no handle
    // on a closed descriptor.
    Application().UnwatchDescriptor(id);
    close(fds[0]);
    close(fds[1]);
}

// Moves the fake time on like it, and writes to a pipe during the first
// sleep: data that arrives while the loop waits for a timer.
class WritingSleeper : public platform::Sleeper {
public:
    WritingSleeper(platform::FakeTime& time, int fd) : time_(time), fd_(fd) {}
    // The fake time moves first, and then one byte is written. `std::exchange` sets `fd_` to -1,
    // so only the first sleep writes.
    void Sleep(uint32_t ms) override {
        time_.Sleep(ms);
        if (fd_ >= 0) {
            EXPECT_EQ(write(std::exchange(fd_, -1), "x", 1), 1);
        }
    }

private:
    platform::FakeTime& time_;
    int fd_;
};

// Data arrives while the only timer is still 5000 ms away. The expected reading of 1010 means the
// first sleep covered 10 ms of that wait, and the descriptor was then read. The loop did not wait
// out the whole 5000 ms.
TEST_F(ApplicationTest, DataArrivingWhileATimerIsAwaitedIsHandledWithinASlice) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    uint32_t readAt = 0;
    const auto watch = Application().WatchDescriptor(fds[0], [&] {
        char byte;
        if (read(fds[0], &byte, 1) == 1) readAt = platform::TickCount();
    });
    // The callback is empty; this timer only gives the loop something to wait for.
    const auto timer = CurrentFormsBackend().StartTimer(5000, [] {});
    WritingSleeper sleeper(time_.time(), fds[1]);
    platform::InstallSleeper(&sleeper);
    CurrentFormsBackend().Run([&] { return readAt != 0; });
    // Uninstalled right after Run, because `sleeper` is a local that ends with this test.
    platform::InstallSleeper(nullptr);
    EXPECT_EQ(readAt, 1010u);
    CurrentFormsBackend().StopTimer(timer);
    Application().UnwatchDescriptor(watch);
    close(fds[0]);
    close(fds[1]);
}

// There are no timers and no watches here, and the predicate is never true. Run must still return,
// and it notes why in the debug output.
TEST_F(ApplicationTest, HeadlessLoopWithNothingToWaitForEnds) {
    platform::DebugCapture debug;
    CurrentFormsBackend().Run([] { return false; });
    EXPECT_TRUE(debug.Contains("nothing left to wait for"));
}

TEST_F(ApplicationTest, MessageBoxesGoToTheDebugOutputAndAreInterceptedOrPrinted) {
    platform::DebugCapture debug;
    testing::internal::CaptureStderr();
    // With no interceptor, the box prints "caption: text" to stderr and answers with its default
    // button. MB_DEFBUTTON2 on a Yes/No box is No.
    EXPECT_EQ(MessageDialog(form_.get(), "退出?", "确认", platform::MB_YESNO | platform::MB_DEFBUTTON2), platform::IDNO);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "确认: 退出?\n");
    {
        // This interceptor answers Yes and records each call, but only within this scope. A null
        // owner is recorded as 0.
        platform::MessageBoxInterceptor boxes([](const platform::MessageBoxCall&) { return platform::IDYES; });
        EXPECT_EQ(MessageDialog(nullptr, "t", "c", platform::MB_YESNO), platform::IDYES);
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].owner, 0u);
    }
    // Both boxes reach the debug output, the printed one and the intercepted one.
    EXPECT_TRUE(debug.Contains("box: 确认: 退出?"));
    EXPECT_TRUE(debug.Contains("box: c: t"));
}

TEST_F(ApplicationTest, ScreenAndWorkAreaComeFromTheBackEnd) {
    HeadlessFormsBackend::Options options;
    options.screen = TRect{0, 0, 1920, 1080};
    options.workArea = TRect{0, 0, 1920, 1040};
    // The fixture's back end is replaced with one of the given screen and work area sizes.
    InstallFormsBackend(std::make_unique<HeadlessFormsBackend>(options));
    EXPECT_EQ(CurrentFormsBackend().WorkArea(), (TRect{0, 0, 1920, 1040}));
    form_->SetBounds(0, 0, 500, 105);
    form_->SetPosition(TPosition::poScreenCenter);
    form_->Show();
    // Centring uses the full screen, not the work area. Left is (1920 − 500) / 2 = 710. Top is
    // (1080 − 105) / 2 = 487.5, truncated to 487; the work area would give 467.
    EXPECT_EQ(form_->Left(), 710);
    EXPECT_EQ(form_->Top(), 487);
}

}  // namespace
