// Playing a recording by URL from the loopback test server: the buffering
// wait before the first picture and during playing, the notices to the
// control window, the caption, the commands ignored meanwhile, and stops
// during either wait.
#include <gtest/gtest.h>

#include "tests/pellorin/player_fixture.h"
#include "tests/support/bounded_wait.h"
#include "tests/support/loopback_http_server.h"

namespace pellorintest {
namespace {

class UrlPlayback : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        // Sleeps pass at once here: the download thread sleeps too, and
        // nothing below depends on the pass a picture appears at.
        time_.FreeRun(true);
        shots_ = {Full(0, 1), Part(100, {16, 16, 48, 48}, 2), Part(300, {64, 32, 128, 96}, 3)};
        server_.Serve("lessons/a.kvd", BuildRecording(shots_));
    }

    // Opens the recording with every payload request held at the server,
    // and returns once the first one stands there.
    void OpenHeld() {
        testsupport::LoopbackHttpServer::Faults gated;
        gated.gated = true;
        server_.SetFaults(gated);
        server_.Permit(3);  // the length, the header word and the index
        ASSERT_TRUE(engine_->Open(server_.Url("lessons/a.kvd")));
        server_.WaitForHeld(1);
    }

    void ReleaseDownload() {
        server_.SetFaults({});
        server_.Permit(1000);
    }

    // Serves and opens a lesson of full frames `apart` ms from each other,
    // enough for several payload batches, with every payload request held.
    void OpenLongHeld(uint32_t apart) {
        shots_.clear();
        for (uint32_t i = 0; i < 40; ++i) shots_.push_back(Full(i * apart, static_cast<uint8_t>(i + 1)));
        server_.Serve("lessons/long.kvd", BuildRecording(shots_));
        testsupport::LoopbackHttpServer::Faults gated;
        gated.gated = true;
        server_.SetFaults(gated);
        server_.Permit(3);
        ASSERT_TRUE(engine_->Open(server_.Url("lessons/long.kvd")));
        server_.WaitForHeld(1);
    }

    // Plays a lesson of frames a second apart with only its first payload
    // batch let through: its last record leads by more than 3 s, so the
    // first frame is shown, and the run plays on into a wait for the
    // second batch.
    void PlayIntoACatchUpWait() {
        OpenLongHeld(1000);
        engine_->StartPause();
        ASSERT_EQ(NextPlayState(), 1);
        server_.Permit(1);
        ASSERT_EQ(NextPlayState(), 0);
        ASSERT_EQ(NextPlayState(), 1);
        ASSERT_TRUE(engine_->buffering());
        ASSERT_TRUE(engine_->paused());
    }

    // Stops the run; a stop that does not come back while the server holds
    // the download fails instead of hanging.
    void StopPromptly() {
        EXPECT_TRUE(testsupport::FinishesWithin(
            testsupport::kPromptLimit, [&] { engine_->Stop(); }, [&] { ReleaseDownload(); }));
    }

    // Waits for the next WM_PLAYSTATECHANGE posted to the control window.
    int NextPlayState() {
        ui::Message message;
        while (ui::GetMessage(message)) {
            if (message.message == pellorin::WM_PLAYSTATECHANGE) return static_cast<int>(message.lParam);
            ui::DispatchMessage(message);
        }
        return -1;
    }

    testsupport::LoopbackHttpServer server_;
};

TEST_F(UrlPlayback, BuffersFirstAndIgnoresCommandsMeanwhile) {
    OpenHeld();
    engine_->StartPause();
    EXPECT_EQ(NextPlayState(), 1);
    EXPECT_TRUE(engine_->buffering());
    EXPECT_TRUE(engine_->paused());

    // Start, pause and resume change nothing while the data is awaited.
    engine_->StartPause();
    engine_->Pause();
    EXPECT_TRUE(engine_->Start());
    EXPECT_TRUE(engine_->playing());
    EXPECT_TRUE(engine_->paused());
    EXPECT_TRUE(engine_->buffering());
    EXPECT_EQ(engine_->GetPosition(), 0u);

    ReleaseDownload();
    EXPECT_EQ(NextPlayState(), 0);
    // The run plays to its end once the first frame is shown.
    WaitUntil([&] { return !engine_->playing(); });
    engine_->Stop();
    EXPECT_FALSE(engine_->buffering());
    EXPECT_TRUE(WindowIsBlack(window_));
    EXPECT_TRUE(TakePlayStates().empty());
}

TEST_F(UrlPlayback, StopDuringTheWaitEndsTheRunAtOnce) {
    OpenHeld();
    engine_->StartPause();
    EXPECT_EQ(NextPlayState(), 1);
    // The server still holds the download; the stop does not wait for it.
    engine_->Stop();
    EXPECT_FALSE(engine_->playing());
    EXPECT_FALSE(engine_->buffering());
    EXPECT_TRUE(TakePlayStates().empty()) << "no end-of-wait notice after a stop";

    // Once the data has come, a new run plays.
    ReleaseDownload();
    engine_->StartPause();
    WaitUntil([&] { return !engine_->playing(); });
}

TEST_F(UrlPlayback, StopDuringTheInitialWaitStillShowsTheFirstFrameOnce) {
    // Frames 100 ms apart: the first batch does not lead by 3 s, so the
    // wait goes on after it has come.
    OpenLongHeld(100);
    engine_->StartPause();
    EXPECT_EQ(NextPlayState(), 1);
    server_.Permit(1);
    server_.WaitForRequests(5);  // the first batch is in; the second is held
    StopPromptly();
    EXPECT_EQ(engine_->canvas().Fitted(), (common::FittedRect{kPictureOrigin.x, kPictureOrigin.y, 160, 120}))
        << "the first frame was drawn";
    const ui::Bitmap first = ExpectedPicture(shots_, 0);
    const common::FrameCanvas& canvas = engine_->canvas();
    for (int y = 0; y < first.Height(); ++y) {
        ASSERT_TRUE(std::equal(first.Row(y), first.Row(y) + 160 * 3, canvas.FullFrame() + y * canvas.Stride()))
            << "row " << y;
    }
    EXPECT_TRUE(WindowIsBlack(window_)) << "then the run ended";
    EXPECT_FALSE(engine_->buffering());
    EXPECT_TRUE(TakePlayStates().empty()) << "no end-of-wait notice after a stop";
}

TEST_F(UrlPlayback, TheCaptionIsDrawnOverThePictureWhileWaiting) {
    PlayIntoACatchUpWait();
    // The caption's box at the picture's corner: the opaque white of its
    // background and the dark of its glyphs, nothing of the coloured
    // picture under it.
    const ui::Size box = ui::DeviceContext::MeasureText(pellorin::PlayEngine::kBufferingCaption);
    ASSERT_GT(box.width, 0);
    const ui::Bitmap shown = ui::testing::ReadWindowPixels(window_);
    int white = 0;
    int dark = 0;
    for (int y = kPictureOrigin.y; y < kPictureOrigin.y + box.height; ++y) {
        for (int x = kPictureOrigin.x; x < kPictureOrigin.x + box.width; ++x) {
            const ui::Color c = shown.PixelAt(x, y);
            ASSERT_TRUE(c.r == c.g && c.g == c.b) << "pixel (" << x << "," << y << ") is coloured";
            white += c.r == 255;
            dark += c.r < 96;
        }
    }
    EXPECT_GT(white, box.width * box.height / 2);
    EXPECT_GT(dark, 0);
    StopPromptly();
}

TEST_F(UrlPlayback, StopDuringACatchUpWaitEndsTheRunAtOnce) {
    PlayIntoACatchUpWait();
    StopPromptly();
    EXPECT_FALSE(engine_->playing());
    EXPECT_FALSE(engine_->buffering());
    EXPECT_EQ(engine_->GetPosition(), 0u);
    EXPECT_TRUE(WindowIsBlack(window_));
    EXPECT_TRUE(TakePlayStates().empty()) << "no end-of-wait notice after a stop";
}

TEST_F(UrlPlayback, SeekRebuildsFromDownloadedRecords) {
    // A last record far away keeps the run going while the test looks.
    shots_.push_back(Part(1'000'000'000, {0, 0, 8, 8}, 4));
    server_.Serve("lessons/long.kvd", BuildRecording(shots_));
    ASSERT_TRUE(engine_->Open(server_.Url("lessons/long.kvd")));
    engine_->StartPause();
    EXPECT_EQ(NextPlayState(), 1);
    EXPECT_EQ(NextPlayState(), 0);
    // The first frame is shown before the seek: a seek made before it is
    // undone by the run's rewind to the first record.
    WaitUntil([&] { return !engine_->buffering(); });
    engine_->Seek(350);
    WaitUntil([&] { return !engine_->seekPending(); });
    // From the seek on, every present shows the three first records until
    // the far one is due.
    EXPECT_TRUE(WindowShows(window_, ExpectedPicture(shots_, 2)));
}

}  // namespace
}  // namespace pellorintest
