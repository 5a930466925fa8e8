#include "capserver/s_cap_processor.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "common/ijl_jpeg_lib.h"
#include "platform/base/debug_output.h"
#include "platform/base/text_error.h"
#include "tests/capserver/screen_fixture.h"

namespace {

using capserver_test::LoopbackClient;
using capserver_test::Message;
using capserver_test::PatternEncoder;
using capserver_test::ScreenServerTest;
using capserver_test::ScriptedGrabber;
using common::Rect;

constexpr Rect kScreen{0, 0, ScreenServerTest::kWidth, ScreenServerTest::kHeight};

capserver::SCapProcessor::Options WithEncoder(std::atomic<int>& size) {
    capserver::SCapProcessor::Options options;
    options.makeEncoder = [&size] { return std::make_unique<PatternEncoder>(size); };
    return options;
}

// A grabber of the screen's size that does what `script` says, set here to
// report `changed` (the whole screen when the grab is forced).
capserver::SCapProcessor::Options WithScript(const std::shared_ptr<ScriptedGrabber::Script>& script,
                                             const Rect& changed) {
    {
        std::lock_guard lock(script->mutex);
        script->result = common::kGrabChanged;
        script->rect = changed;
        script->fullRect = kScreen;
    }
    capserver::SCapProcessor::Options options;
    options.makeGrabber = [script](int32_t* w, int32_t* h) -> std::unique_ptr<common::CapBase> {
        *w = ScreenServerTest::kWidth;
        *h = ScreenServerTest::kHeight;
        return std::make_unique<ScriptedGrabber>(script);
    };
    return options;
}

Message NextMessage(LoopbackClient& client) {
    auto messages = client.ReadMessages(1);
    EXPECT_EQ(messages.size(), 1u);
    return messages.empty() ? Message{} : std::move(messages[0]);
}

// The screen thread logs as well ("send error!"), and a log writer may wait
// for the file's lock while another test process writes: that wait must not
// count as the end of a loop, or a step ends before the frame goes out.
TEST(SteppedSleeperTest, OnlyTheLoopsPauseParksTheScreenThread) {
    platform::ScopedFakeTime fakeTime{1000};
    capserver_test::SteppedSleeper sleeper(fakeTime.time());
    std::thread screen([] {
        pthread_setname_np(pthread_self(), "orv-screen");
        platform::SleepMs(1);  // a log writer's wait for its lock
        platform::SleepMs(capserver_test::SteppedSleeper::kLoopPauseMs);
    });
    ASSERT_TRUE(sleeper.WaitParked(1));
    EXPECT_EQ(fakeTime.time().Now(), 1000u + capserver_test::SteppedSleeper::kLoopPauseMs);
    sleeper.Open();
    screen.join();
}

TEST_F(ScreenServerTest, DocumentedFrameExampleByteForByteOnTheWire) {
    std::atomic<int> jpegSize{1000};
    StartServer(WithEncoder(jpegSize));
    auto client = Register();
    ASSERT_TRUE(sleeper_.Step());
    const Message first = NextMessage(*client);
    EXPECT_EQ(first.record.rect, kScreen);  // the stream begins with a full frame

    Command(*client, 0x05, 0);  // Start: the clock counts from now
    ASSERT_TRUE(sleeper_.Step());
    NextMessage(*client);  // Start asked for a full frame
    // The clock started one sleep (100 ms) ago, before the full frame.
    fakeTime_.time().Set(fakeTime_.time().Now() + 1234 - 100);
    Paint({0, 0, 100, 50});
    ASSERT_TRUE(sleeper_.Step());
    const Message frame = NextMessage(*client);
    const uint8_t expectedHead[] = {0x02, 0x01, 0x00, 0x00, 0x00, 0xD2, 0x04, 0x00, 0x00, 0xE8, 0x03,
                                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x64,
                                    0x00, 0x00, 0x00, 0x32, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    ASSERT_EQ(frame.raw.size(), 1033u);
    EXPECT_TRUE(std::equal(std::begin(expectedHead), std::end(expectedHead), frame.raw.begin()));
    for (size_t i = 0; i < 1000; ++i) ASSERT_EQ(frame.raw[33 + i], PatternEncoder::PatternAt(i)) << i;
}

TEST_F(ScreenServerTest, EveryClientIsStampedWithItsOwnClock) {
    StartServer();
    auto a = Register();
    auto b = Register();
    ASSERT_TRUE(sleeper_.Step());
    for (auto* client : {a.get(), b.get()}) {
        const Message full = NextMessage(*client);
        EXPECT_EQ(full.record.rect, kScreen);
        EXPECT_EQ(full.record.time, 0u);  // registered, not started
    }
    auto& time = fakeTime_.time();
    const Rect small{10, 10, 40, 30};
    // The screen thread's 100 ms sleep after each frame counts as well.
    struct Step {
        uint8_t commandForA;  // 0: none
        uint32_t advance;     // after the command, before the frame
        uint32_t timeA;
        uint32_t timeB;
    };
    const Step steps[] = {
        {0x05, 500, 500, 0},    // A starts; B stays registered only
        {0x00, 300, 900, 0},    // A runs on: 500 + 100 + 300
        {0x04, 1000, 900, 0},   // A paused: frozen at its last frame's time
        {0x00, 1000, 900, 0},   // still frozen, frames keep coming
        {0x05, 200, 1100, 0},   // resumed: on from 900
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.timeA);
        if (step.commandForA != 0) Command(*a, step.commandForA, 0);
        time.Set(time.Now() + step.advance);
        Paint(small);
        ASSERT_TRUE(sleeper_.Step());
        const Message fa = NextMessage(*a);
        const Message fb = NextMessage(*b);
        EXPECT_EQ(fa.record.time, step.timeA);
        EXPECT_EQ(fb.record.time, step.timeB);
        EXPECT_EQ(fa.payload, fb.payload);  // one encoding for everybody
        EXPECT_EQ(fa.record.rect, fb.record.rect);
        EXPECT_EQ(fa.record.flags, 0);
        EXPECT_EQ(fa.record.offset, 0u);
        EXPECT_EQ(fa.record.type, 1);
    }
}

TEST_F(ScreenServerTest, StartAndStopForceOneFullGrab) {
    platform::DebugCapture log;
    StartServer();
    auto a = Register();
    auto b = Register();
    ASSERT_TRUE(sleeper_.Step());
    NextMessage(*a);
    NextMessage(*b);
    const Rect small{5, 5, 25, 25};

    for (uint8_t command : {uint8_t{0x05}, uint8_t{0x03}}) {
        SCOPED_TRACE(int{command});
        Command(*a, command, 0);
        Paint(small);
        const int fullBefore = screen_.FullGrabs();
        ASSERT_TRUE(sleeper_.Step());
        EXPECT_GT(screen_.FullGrabs(), fullBefore);
        EXPECT_EQ(NextMessage(*b).record.rect, kScreen);  // the forced grab, for everybody
        Paint(small);
        const int fullAfter = screen_.FullGrabs();
        ASSERT_TRUE(sleeper_.Step());
        EXPECT_EQ(screen_.FullGrabs(), fullAfter);  // once only
        EXPECT_EQ(NextMessage(*b).record.rect, small);
    }
    // A's Start gave it the forced frame and the small one; after its Stop
    // its stream ends and every frame meant for it is logged as failed.
    EXPECT_EQ(NextMessage(*a).record.rect, kScreen);
    EXPECT_EQ(NextMessage(*a).record.rect, small);
    EXPECT_TRUE(a->AtEnd());
    EXPECT_TRUE(log.Contains("in ScrCapThread, send error!"));
}

TEST_F(ScreenServerTest, FailedEncodingSendsNothingAndForcesTheNextGrabFull) {
    std::atomic<int> jpegSize{500};
    StartServer(WithEncoder(jpegSize));
    auto client = Register();
    ASSERT_TRUE(sleeper_.Step());
    NextMessage(*client);

    jpegSize = 0;
    Paint({0, 0, 10, 10});
    ASSERT_TRUE(sleeper_.Step());
    jpegSize = 500;
    Paint({50, 50, 60, 60});
    const int fullBefore = screen_.FullGrabs();
    ASSERT_TRUE(sleeper_.Step());
    EXPECT_GT(screen_.FullGrabs(), fullBefore);
    // Nothing came of the failed frame: the next message is the full one.
    const Message next = NextMessage(*client);
    EXPECT_EQ(next.record.rect, kScreen);
    EXPECT_EQ(next.record.size, 500u);
}

// A client that registers while a grab runs does not begin with that grab's
// partial rectangle: its stream begins with the next grab, which takes the
// whole screen for it.
TEST_F(ScreenServerTest, ClientJoiningDuringAGrabBeginsWithTheNextFullOne) {
    auto script = std::make_shared<ScriptedGrabber::Script>();
    const Rect part{1, 2, 30, 40};
    capserver::SCapProcessor::Options options = WithScript(script, part);
    StartServer(options);
    std::unique_ptr<LoopbackClient> client;
    {
        std::lock_guard lock(script->mutex);
        script->duringGrab = [&] { client = Register(); };
    }
    ASSERT_TRUE(sleeper_.Step());  // the grab during which the client joins
    ASSERT_TRUE(client);
    ASSERT_TRUE(sleeper_.Step());
    ASSERT_TRUE(sleeper_.Step());
    {
        std::lock_guard lock(script->mutex);
        ASSERT_GE(script->forced.size(), 3u);
        const size_t n = script->forced.size();
        EXPECT_EQ((std::vector<bool>{script->forced[n - 3], script->forced[n - 2], script->forced[n - 1]}),
                  (std::vector<bool>{false, true, false}));
    }
    EXPECT_EQ(NextMessage(*client).record.rect, kScreen);
    EXPECT_EQ(NextMessage(*client).record.rect, part);
}

// A changed rectangle whose left edge lies more than 3000 pixels right of
// its right edge is neither encoded nor sent, and the next grab follows at
// once, without the pause between frames.
TEST_F(ScreenServerTest, InvertedRectangleIsDroppedAndTheNextGrabFollowsAtOnce) {
    auto script = std::make_shared<ScriptedGrabber::Script>();
    const Rect part{1, 2, 30, 40};
    capserver::SCapProcessor::Options options = WithScript(script, part);
    std::atomic<int> jpegSize{300};
    options.makeEncoder = [&jpegSize] { return std::make_unique<PatternEncoder>(jpegSize); };
    StartServer(options);
    auto client = Register();
    ASSERT_TRUE(sleeper_.Step());
    ASSERT_EQ(NextMessage(*client).record.rect, kScreen);

    size_t grabsBefore = 0;
    {
        std::lock_guard lock(script->mutex);
        script->rect = Rect{3031, 2, 30, 40};  // left - right = 3001
        // The grab after it delivers the part again.
        script->duringGrab = [&] {
            std::lock_guard inner(script->mutex);
            script->rect = part;
        };
        grabsBefore = script->forced.size();
    }
    const uint64_t sleepsBefore = sleeper_.Parked();
    ASSERT_TRUE(sleeper_.Step());
    EXPECT_EQ(sleeper_.Parked(), sleepsBefore + 1);  // one pause for both grabs
    {
        std::lock_guard lock(script->mutex);
        EXPECT_EQ(script->forced.size(), grabsBefore + 2);
    }
    // Nothing of the dropped grab came: the next message is the part.
    const Message next = NextMessage(*client);
    EXPECT_EQ(next.record.rect, part);
    EXPECT_EQ(next.record.size, 300u);
}

// After a change of resolution (a projector plugged in) the full grab has
// the screen's new size; a client that registers then still gets its
// stream, beginning with that full grab. A larger screen is grabbed at the
// size the grabber opened with.
struct ResolutionCase {
    const char* name;
    int32_t width;
    int32_t height;
    Rect full;
};

void PrintTo(const ResolutionCase& c, std::ostream* out) { *out << c.name; }

class ResolutionChangeTest : public ScreenServerTest, public ::testing::WithParamInterface<ResolutionCase> {};

TEST_P(ResolutionChangeTest, ClientRegisteredAfterItReceivesFrames) {
    const ResolutionCase& c = GetParam();
    StartServer();
    auto before = Register();
    ASSERT_TRUE(sleeper_.Step());
    EXPECT_EQ(NextMessage(*before).record.rect, kScreen);

    screen_.Resize(c.width, c.height);
    ASSERT_TRUE(sleeper_.Step());
    EXPECT_EQ(NextMessage(*before).record.rect, c.full);  // the whole screen changed
    auto after = Register();
    ASSERT_TRUE(sleeper_.Step());
    EXPECT_EQ(NextMessage(*after).record.rect, c.full);
    const Rect small{10, 10, 30, 20};
    Paint(small);
    ASSERT_TRUE(sleeper_.Step());
    EXPECT_EQ(NextMessage(*after).record.rect, small);
    EXPECT_EQ(NextMessage(*before).record.rect, c.full);  // the forced grab for the newcomer
    EXPECT_EQ(NextMessage(*before).record.rect, small);
}

INSTANTIATE_TEST_SUITE_P(Screens, ResolutionChangeTest,
                         ::testing::Values(ResolutionCase{"Smaller", 200, 150, {0, 0, 200, 150}},
                                           ResolutionCase{"Larger", 400, 300, {0, 0, kScreen.right, kScreen.bottom}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenServerTest, FramesCarryTheScreenAsJpeg) {
    StartServer();
    auto client = Register();
    const Rect area{100, 60, 164, 108};
    Paint(area);
    ASSERT_TRUE(sleeper_.Step());
    const Message full = NextMessage(*client);
    ASSERT_EQ(full.record.rect, kScreen);
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 3);
    common::IJL_JpegLib decoder(100, 24);
    ASSERT_EQ(decoder.Decode(full.record.rect, pixels.data(), pixels.size(), full.payload.data(), full.payload.size()),
              0);
    const auto expected = screen_.Pixel(120, 80);
    const uint8_t* got = pixels.data() + (80 * kWidth + 120) * 3;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], expected[c], 8) << c;
}

TEST_F(ScreenServerTest, RepeatedRegisterKeepsOneEntry) {
    StartServer();
    auto client = Register();
    client->Send(0x01);
    EXPECT_EQ(client->Read(1), std::vector<uint8_t>{0x06});
    client->Send(0x08);  // a command after it shows the Register was handled
    EXPECT_EQ(client->Read(1), std::vector<uint8_t>{0x07});
    EXPECT_EQ(processor_->Clients().size(), 1u);
    ASSERT_TRUE(sleeper_.Step());
    EXPECT_EQ(NextMessage(*client).record.rect, kScreen);
    Paint({0, 0, 8, 8});
    ASSERT_TRUE(sleeper_.Step());
    EXPECT_EQ(NextMessage(*client).record.rect, (Rect{0, 0, 8, 8}));  // once, not twice
    client->ShutdownSend();
    EXPECT_TRUE(client->AtEnd());
}

TEST_F(ScreenServerTest, EndedConnectionLeavesTheListAndClosesItsSocket) {
    StartServer();
    auto first = Register();
    auto second = Register();
    first.reset();  // the client goes away
    ASSERT_TRUE(WaitForEntries(1));
    EXPECT_EQ(processor_->Clients()[0]->client->Peer().find("127.0.0.1:"), 0u);
    // A newcomer (often on the descriptor number just freed) gets only its
    // own stream.
    auto third = Register();
    ASSERT_TRUE(sleeper_.Step());
    EXPECT_EQ(NextMessage(*second).record.rect, kScreen);
    EXPECT_EQ(NextMessage(*third).record.rect, kScreen);
    EXPECT_EQ(processor_->Clients().size(), 2u);
}

TEST(SCapProcessor, GrabberThatCannotStartIsReportedAndFails) {
    std::string shown;
    capserver::SCapProcessor::Options options;
    options.makeGrabber = [](int32_t*, int32_t*) -> std::unique_ptr<common::CapBase> {
        throw platform::TextError("初始化显示驱动失败!");
    };
    options.showError = [&](const std::string& text) { shown = text; };
    capserver::SCapProcessor processor(options);
    EXPECT_EQ(processor.Start(), platform::com::E_FAIL);
    EXPECT_EQ(shown, "初始化显示驱动失败!");
}

TEST(SCapProcessor, ConfigurationGivenToTheGrabber) {
    platform::ScopedFakeTime time;
    platform::SyntheticScreen screen(64, 48);
    platform::ScopedScreenBackend backend(screen);
    capserver::SCapProcessor processor;
    ASSERT_EQ(processor.Start(), platform::com::S_OK);
    const common::ScrCapConfig& c = processor.Config();
    EXPECT_TRUE(c.direct);
    EXPECT_EQ(c.fps, 10);
    EXPECT_EQ(c.top, 0);
    EXPECT_EQ(c.left, 0);
    EXPECT_EQ(c.quality, 80);
    EXPECT_EQ(c.width, 64);
    EXPECT_EQ(c.height, 48);
    EXPECT_EQ(c.fullThresholdPercent, 90);
    EXPECT_EQ(c.fullPeriodSeconds, 120);
    EXPECT_FALSE(c.useSecondLibrary);
    EXPECT_EQ(processor.Start(), platform::com::E_FAIL);  // once
}

}  // namespace
