// Run under ThreadSanitizer: one thread drives the clock, one moves time,
// several read it, as the recorder's and the server's threads do.
#include "common/pausable_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/base/tick.h"

namespace {

using common::ClockState;
using common::PausableClock;

TEST(PausableClockStress, ReadersSeeMonotonicTimeWhileDriverToggles) {
    platform::ScopedFakeTime fake(0xFFFF0000u);  // wraps during the run
    PausableClock clock(1);
    std::atomic<bool> done{false};
    std::atomic<int> backwards{0};

    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            uint32_t last = 0;
            while (!done.load()) {
                const uint32_t now = clock.Time();
                if (now < last) backwards.fetch_add(1);
                last = now;
                clock.PeriodElapsed();
                (void)clock.State();
            }
        });
    }
    std::thread ticker([&] {
        while (!done.load()) fake.time().Advance(3);
    });

    for (int i = 0; i < 20000; ++i) {
        if (i % 3 == 0) {
            clock.Start();
        } else {
            clock.PauseToggle();
        }
    }
    done.store(true);
    ticker.join();
    for (auto& reader : readers) reader.join();

    EXPECT_EQ(backwards.load(), 0);
    clock.Stop();
    EXPECT_EQ(clock.State(), ClockState::Stopped);
    EXPECT_EQ(clock.Time(), 0u);
}

}  // namespace
