/*
 * Table-driven tests for the graph's clock and for mapping frame times onto the stream's time
 * line. Each clock case is a script of starts, pauses and resumes at 32-bit millisecond ticks,
 * replayed in order on one clock, with reads checking the stream time and the running flag. A
 * separate test checks that the clock's epoch changes on each pause and resume. Each rebaser case
 * feeds frames, each tagged with an epoch, an optional device time and a stream time, through a
 * single rebaser, so earlier frames shape how later ones map.
 */
#include "platform/media/graph_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::GraphClock;
using platform::SpanRebaser;

enum class Op { StartRunning, StartPaused, Pause, Resume, Read };

// expectedMs and expectedRunning matter only for Read steps; Do fills them with zero and false.
struct ClockStep {
    Op op;
    uint32_t tick;
    int64_t expectedMs;  // for Read
    bool expectedRunning;
};

ClockStep Do(Op op, uint32_t tick) { return ClockStep{op, tick, 0, false}; }
ClockStep Read(uint32_t tick, int64_t ms, bool running) { return ClockStep{Op::Read, tick, ms, running}; }

struct ClockCase {
    const char* name;
    std::vector<ClockStep> steps;
};

class GraphClockTable : public ::testing::TestWithParam<ClockCase> {};

// One clock is kept across all steps of a case, so each step acts on the state the previous ones
// left.
TEST_P(GraphClockTable, StreamTimeLeavesOutPausedSpans) {
    GraphClock clock;
    for (const ClockStep& step : GetParam().steps) {
        switch (step.op) {
            case Op::StartRunning: clock.Start(step.tick, true); break;
            case Op::StartPaused: clock.Start(step.tick, false); break;
            case Op::Pause: clock.Pause(step.tick); break;
            case Op::Resume: clock.Resume(step.tick); break;
            case Op::Read: {
                const GraphClock::Snapshot snapshot = clock.Read(step.tick);
                EXPECT_EQ(snapshot.streamMs, step.expectedMs) << "at tick " << step.tick;
                EXPECT_EQ(snapshot.running, step.expectedRunning) << "at tick " << step.tick;
                break;
            }
        }
    }
}

// Worked cases: started at 1000, a read at 3500 gives 2500; running 0 to 2000 then paused until
// 3000, a read at 4000 gives 2000 plus 1000; repeated pauses and resumes are ignored, so 0 to 1000
// plus 6000 to 7000 gives 2000; started paused, time stays 0 until the resume at 1000, so 1250
// gives 250; a start at 0xFFFFFF00 read at 0x100 spans the wrap, 0x100 before it and 0x100 after,
// giving 0x200; a second start at 6000 resets, so 6100 gives 100.
INSTANTIATE_TEST_SUITE_P(
    Cases, GraphClockTable,
    ::testing::Values(
        ClockCase{"Running", {Do(Op::StartRunning, 1000), Read(1000, 0, true), Read(3500, 2500, true)}},
        ClockCase{"PauseFreezesResumeContinues",
                  {Do(Op::StartRunning, 0),
                   Do(Op::Pause, 2000),
                   Read(2900, 2000, false),
                   Do(Op::Resume, 3000),
                   Read(4000, 3000, true)}},
        ClockCase{"SecondPauseAndResumeAreNoOps",
                  {Do(Op::StartRunning, 0),
                   Do(Op::Pause, 1000),
                   Do(Op::Pause, 5000),
                   Do(Op::Resume, 6000),
                   Do(Op::Resume, 9000),
                   Read(7000, 2000, true)}},
        ClockCase{"StartedPausedCountsFromResume",
                  {Do(Op::StartPaused, 100), Read(900, 0, false), Do(Op::Resume, 1000), Read(1250, 250, true)}},
        ClockCase{"TickWraps",
                  {Do(Op::StartRunning, 0xFFFFFF00u), Read(0x100, 0x200, true)}},
        ClockCase{"RestartBeginsAtZero",
                  {Do(Op::StartRunning, 0), Read(5000, 5000, true), Do(Op::StartRunning, 6000),
                   Read(6100, 100, true)}}),
    [](const auto& info) { return std::string(info.param.name); });

// Epochs let frames tell which running span they belong to; the test only checks that pausing and
// resuming each yield a value different from the one before.
TEST(GraphClock, EveryPauseAndResumeStartsANewEpoch) {
    GraphClock clock;
    clock.Start(0, true);
    const uint64_t first = clock.Read(0).epoch;
    clock.Pause(10);
    const uint64_t paused = clock.Read(10).epoch;
    clock.Resume(20);
    EXPECT_NE(first, paused);
    EXPECT_NE(paused, clock.Read(20).epoch);
}

// expected is what Map must return for this frame, given the frames before it in the same case.
struct RebaseFrame {
    uint64_t epoch;
    std::optional<int64_t> deviceMs;
    int64_t streamMs;
    int64_t expected;
};

struct RebaseCase {
    const char* name;
    std::vector<RebaseFrame> frames;
};

class SpanRebaserTable : public ::testing::TestWithParam<RebaseCase> {};

// One rebaser serves every frame of a case, in order.
TEST_P(SpanRebaserTable, PlacesFramesOnTheTimeLine) {
    SpanRebaser rebaser;
    for (const RebaseFrame& frame : GetParam().frames) {
        EXPECT_EQ(rebaser.Map(frame.epoch, frame.deviceMs, frame.streamMs), frame.expected);
    }
}

// Worked cases: a span starts at its first frame's stream time 30, then device times 33 and 67
// later give 63 and 97 although arrival says 90; epoch 3 starts at stream 2010 and 33 device ms
// later gives 2043; stream 500 after output 2000 gives 2001, one past the previous frame; without
// device times a repeated stream time 10 becomes 11; device time falling from 9100 to 10 restarts
// at arrival 133, and 33 later gives 166.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpanRebaserTable,
    ::testing::Values(
        // Within a span the device's spacing counts, not the arrival time.
        RebaseCase{"DeviceSpacingWithinASpan", {{1, 5000, 30, 30}, {1, 5033, 90, 63}, {1, 5067, 95, 97}}},
        // A resume starts at the stream time of its first frame.
        RebaseCase{"NewSpanAtStreamTime", {{1, 5000, 0, 0}, {1, 7000, 2000, 2000}, {3, 9500, 2010, 2010},
                                           {3, 9533, 2020, 2043}}},
        // A stream time behind the last frame (coarse or frozen clock) never
        // puts a frame before the previous one.
        RebaseCase{"NeverBeforeThePreviousFrame", {{1, 0, 0, 0}, {1, 2000, 0, 2000}, {3, 100, 500, 2001}}},
        RebaseCase{"WithoutDeviceTimeArrivalCounts", {{1, std::nullopt, 10, 10}, {1, std::nullopt, 10, 11},
                                                     {1, std::nullopt, 50, 50}}},
        // A device clock that jumps back starts over from the arrival time.
        RebaseCase{"DeviceClockJumpsBack", {{1, 9000, 0, 0}, {1, 9100, 100, 100}, {1, 10, 133, 133},
                                            {1, 43, 150, 166}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
