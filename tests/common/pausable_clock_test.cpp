/*
 * Table-driven tests of PausableClock under a fake tick. Each case sets the starting tick, builds
 * a clock with period 120 and replays a script. The script moves the fake tick, drives the clock
 * through Start, PauseToggle, Stop and SetPeriod, and checks Time, State and PeriodElapsed against
 * the values it carries. A last test does the same for the process-wide g_clock.
 */
#include "common/pausable_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/base/tick.h"

namespace {

using common::ClockState;
using common::PausableClock;

// One step of a scripted run against a fake tick. `value` is the argument of
// Advance/SetTick/SetPeriod, or the expected result of Time/State/Period.
enum class Op { Advance, SetTick, Start, PauseToggle, Stop, SetPeriod, Time, State, Period };
// For Op::Period, any nonzero value expects PeriodElapsed to return true and zero expects false;
// steps that need no value leave it 0.
struct Step {
    Op op;
    uint32_t value = 0;
};

// The name becomes the test's name through the generator at INSTANTIATE_TEST_SUITE_P, so each must
// be unique and fit for a test name; startTick is the fake tick when the clock is built.
struct ClockCase {
    std::string name;
    uint32_t startTick;
    std::vector<Step> steps;
};

// The states are cast to uint32_t so that they fit in Step::value and compare with the cast result
// of State() in the State step.
constexpr uint32_t kRunning = static_cast<uint32_t>(ClockState::Running);
constexpr uint32_t kPaused = static_cast<uint32_t>(ClockState::Paused);
constexpr uint32_t kNotStarted = static_cast<uint32_t>(ClockState::NotStarted);
constexpr uint32_t kStopped = static_cast<uint32_t>(ClockState::Stopped);

// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }

class PausableClockTable : public testing::TestWithParam<ClockCase> {};

// SCOPED_TRACE labels every failure with the index of its step, since one case holds many checks
// of the same kind.
TEST_P(PausableClockTable, FollowsScript) {
    platform::ScopedFakeTime fake(GetParam().startTick);
    // By the cases below, a period of 120 elapses after 120,000 ticks of running time: 119,999 is
    // not enough, one more is.
    PausableClock clock(120);
    int index = 0;
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE("step " + std::to_string(index++));
        switch (step.op) {
        case Op::Advance: fake.time().Advance(step.value); break;
        case Op::SetTick: fake.time().Set(step.value); break;
        case Op::Start: clock.Start(); break;
        case Op::PauseToggle: clock.PauseToggle(); break;
        case Op::Stop: clock.Stop(); break;
        // The cast lets a negative period travel in the unsigned value: static_cast<uint32_t>(-5)
        // comes back as -5.
        case Op::SetPeriod: clock.SetPeriod(static_cast<int32_t>(step.value)); break;
        case Op::Time: EXPECT_EQ(clock.Time(), step.value); break;
        case Op::State: EXPECT_EQ(static_cast<uint32_t>(clock.State()), step.value); break;
        case Op::Period: EXPECT_EQ(clock.PeriodElapsed(), step.value != 0); break;
        }
    }
}

// Worked trace of TickWrapsPast32Bits: the clock starts at tick 0xFFFFFF00, and 0x80 later Time
// reads 0x80. After a further 0x180 the tick has wrapped to 0x100, yet Time reads 0x200. Setting
// the tick to 0x1000 gives 0x1000 − 0xFFFFFF00 modulo 2^32, which is 0x1100. In the first period
// case, a jump of 360,000 ticks (three periods) still yields a single true.
const ClockCase kCases[] = {
    {"NeverStartedReadsZero", 5000,
     {{Op::State, kNotStarted}, {Op::Time, 0}, {Op::Advance, 700}, {Op::Time, 0}, {Op::Time, 0}}},
    {"StartOnRunningClockNeitherResetsNorSkips", 100,
     {{Op::Start}, {Op::Advance, 300}, {Op::Start}, {Op::Advance, 200}, {Op::Time, 500}, {Op::Start},
      {Op::Time, 500}, {Op::State, kRunning}}},
    {"PauseFreezesAtLastTimeThenResumeByStart", 0,
     {{Op::Start}, {Op::Advance, 500}, {Op::Time, 500}, {Op::PauseToggle}, {Op::State, kPaused},
      {Op::Advance, 1000}, {Op::Time, 500}, {Op::Start}, {Op::Advance, 200}, {Op::Time, 700}}},
    {"PauseFreezesAtLastTimeThenResumeByToggle", 0,
     {{Op::Start}, {Op::Advance, 500}, {Op::Time, 500}, {Op::PauseToggle}, {Op::Advance, 1000},
      {Op::Time, 500}, {Op::PauseToggle}, {Op::State, kRunning}, {Op::Advance, 200}, {Op::Time, 700}}},
    // Running time between the last Time call and the pause is not counted.
    {"PauseDoesNotCatchUp", 0,
     {{Op::Start}, {Op::Advance, 300}, {Op::PauseToggle}, {Op::Time, 0}, {Op::PauseToggle}, {Op::Advance, 50},
      {Op::Time, 50}}},
    {"PauseToggleIgnoredBeforeStartAndAfterStop", 0,
     {{Op::PauseToggle}, {Op::State, kNotStarted}, {Op::Start}, {Op::Advance, 10}, {Op::Stop},
      {Op::PauseToggle}, {Op::State, kStopped}}},
    {"StopClearsAndStartCountsFromZero", 1000,
     {{Op::Start}, {Op::Advance, 4000}, {Op::Time, 4000}, {Op::Stop}, {Op::State, kStopped}, {Op::Time, 0},
      {Op::Advance, 900}, {Op::Time, 0}, {Op::Start}, {Op::Advance, 250}, {Op::Time, 250}}},
    {"StopWhilePausedThenStart", 0,
     {{Op::Start}, {Op::Advance, 40}, {Op::Time, 40}, {Op::PauseToggle}, {Op::Stop}, {Op::Start},
      {Op::Advance, 5}, {Op::Time, 5}}},
    {"TickWrapsPast32Bits", 0xFFFFFF00u,
     {{Op::Start}, {Op::Advance, 0x80}, {Op::Time, 0x80}, {Op::Advance, 0x180}, {Op::Time, 0x200},
      {Op::SetTick, 0x1000}, {Op::Time, 0x1100}}},
    {"PeriodElapsedFirstCallThenEachWholePeriodOnce", 0,
     {{Op::Period, 1}, {Op::Period, 0}, {Op::Start}, {Op::Advance, 119999}, {Op::Period, 0}, {Op::Advance, 1},
      {Op::Period, 1}, {Op::Period, 0}, {Op::Advance, 119999}, {Op::Period, 0}, {Op::Advance, 1},
      {Op::Period, 1}, {Op::Advance, 360000}, {Op::Period, 1}, {Op::Period, 0}}},
    {"PeriodElapsedCountsOnlyRunningTime", 0,
     {{Op::Period, 1}, {Op::Start}, {Op::Advance, 100000}, {Op::Time, 100000}, {Op::PauseToggle},
      {Op::Advance, 50000}, {Op::Period, 0}, {Op::PauseToggle}, {Op::Advance, 20000}, {Op::Period, 1}}},
    {"StopRearmsFirstCall", 0,
     {{Op::Period, 1}, {Op::Period, 0}, {Op::Stop}, {Op::Period, 1}, {Op::Period, 0}}},
    {"SetPeriodChangesTheUnit", 0,
     {{Op::SetPeriod, 2}, {Op::Period, 1}, {Op::Start}, {Op::Advance, 1999}, {Op::Period, 0}, {Op::Advance, 1},
      {Op::Period, 1}}},
    {"ZeroPeriodNeverDivides", 0,
     {{Op::SetPeriod, 0}, {Op::Period, 1}, {Op::Start}, {Op::Advance, 5000}, {Op::Period, 0}, {Op::Period, 0}}},
    {"NegativePeriodNeverElapses", 0,
     {{Op::SetPeriod, static_cast<uint32_t>(-5)}, {Op::Period, 1}, {Op::Start}, {Op::Advance, 0xFFFFFF00u},
      {Op::Period, 0}}},
    // 2^29 s is 0 ms once multiplied in 32 bits: still no division by zero.
    {"PeriodWrappingToZeroMsNeverDivides", 0,
     {{Op::SetPeriod, 1u << 29}, {Op::Period, 1}, {Op::Start}, {Op::Advance, 10}, {Op::Period, 0}}},
};

// The generator names each instance after ClockCase::name, so a failure reads
// Script/PausableClockTable.FollowsScript/<name>.
INSTANTIATE_TEST_SUITE_P(Script, PausableClockTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ClockCase>& info) { return info.param.name; });

// The first check expects g_clock never to have been started in this process; the test stops the
// clock at the end, which leaves it Stopped, not NotStarted.
TEST(PausableClockGlobal, ProcessClockStartsNotStartedWithPeriod120) {
    platform::ScopedFakeTime fake(0);
    EXPECT_EQ(common::g_clock.State(), ClockState::NotStarted);
    EXPECT_TRUE(common::g_clock.PeriodElapsed());
    common::g_clock.Start();
    fake.time().Advance(119999);
    EXPECT_FALSE(common::g_clock.PeriodElapsed());
    fake.time().Advance(1);
    EXPECT_TRUE(common::g_clock.PeriodElapsed());
    common::g_clock.Stop();
}

}  // namespace
