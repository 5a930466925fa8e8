/*
 * Exercises ManualResetEvent, which stays signalled from Set until Reset and wakes a waiter on
 * another thread, and the tick helpers, where a ScopedFakeTime stands in for both TickCount and
 * SleepMs while it lives.
 */
#include "platform/base/manual_reset_event.h"
#include "platform/base/tick.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(ManualResetEvent, StaysSetUntilReset) {
    platform::ManualResetEvent event;
    // Wait(0) returns at once with the current state; the no-argument Wait below is called only
    // after Set, so it cannot block here.
    EXPECT_FALSE(event.Wait(0));
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait());
    event.Reset();
    EXPECT_FALSE(event.IsSet());
    EXPECT_TRUE(platform::ManualResetEvent(true).IsSet());
}

TEST(ManualResetEvent, ReleasesAWaiterOnAnotherThread) {
    platform::ManualResetEvent event;
    bool passed = false;
    std::thread waiter([&] { passed = event.Wait(); });
    event.Set();
    // join orders the thread's write of passed before the check reads it.
    waiter.join();
    EXPECT_TRUE(passed);
}

TEST(Tick, FakeTimeReplacesTickAndSleep) {
    platform::ScopedFakeTime fake(0xFFFFFFF0u);
    EXPECT_EQ(platform::TickCount(), 0xFFFFFFF0u);
    // 0xFFFFFFF0 + 0x20 is 0x100000010, which kept to 32 bits leaves 0x10.
    platform::SleepMs(0x20);
    EXPECT_EQ(platform::TickCount(), 0x10u);  // wraps like the 32-bit tick
    EXPECT_EQ(fake.time().SleepCalls(), 1u);
}

TEST(Tick, RealTickMovesForward) {
    const uint32_t before = platform::TickCount();
    platform::SleepMs(2);
    // Casting the difference to uint32_t keeps the check right even if the real tick wraps between
    // the two reads.
    EXPECT_GE(static_cast<uint32_t>(platform::TickCount() - before), 1u);
}

}  // namespace
