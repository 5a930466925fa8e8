#pragma once
// What the player's tests share: synthetic recordings of JPEG rectangles
// (and hostile records), the picture a recording should show after a given
// record worked out independently of the engine, a control that counts what
// the engine tells it, and a fixture with a headless window, stepped time
// and an engine.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/frame_canvas.h"
#include "common/ijl_jpeg_lib.h"
#include "common/tag_index.h"
#include "pellorin/play_control.h"
#include "pellorin/play_engine.h"
#include "platform/ui/device_context.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/picture.h"
#include "platform/ui/screen.h"
#include "platform/ui/testing.h"
#include "platform/ui/window.h"
#include "tests/common/recording_test_files.h"
#include "tests/support/stepped_time.h"
#include "tests/support/temp_dir.h"

namespace pellorintest {

namespace ui = platform::ui;
using common::Rect;

// The recorded area of the synthetic recordings, and the window they play
// in: the picture is shown at its own size, centred.
inline constexpr Rect kArea{0, 0, 160, 120};
inline constexpr int kWindowWidth = 320;
inline constexpr int kWindowHeight = 240;
inline constexpr ui::Point kPictureOrigin{80, 60};

// One record of a synthetic recording.
struct Shot {
    enum Kind {
        Picture,   // a JPEG of `rect` painted with pattern `seed`
        Marker,    // a key-frame marker (size 1)
        NoPayload, // a record of size 0
        Garbage,   // a payload that is not a JPEG
        Oversize,  // a size larger than the engine's payload buffer
        Truncated, // a Picture whose JPEG lost its last byte (its end marker's)
    };
    uint32_t time = 0;
    Rect rect = kArea;
    Kind kind = Picture;
    uint8_t seed = 0;
};

inline Shot Full(uint32_t time, uint8_t seed) { return Shot{time, kArea, Shot::Picture, seed}; }
inline Shot Part(uint32_t time, Rect rect, uint8_t seed) { return Shot{time, rect, Shot::Picture, seed}; }

// A picture of rect's size in which every pixel depends on seed and place,
// so that misplaced or missing rectangles show.
std::vector<uint8_t> Pattern(const Rect& rect, uint8_t seed);
// The JPEG payload of a Picture shot.
std::vector<uint8_t> EncodeShot(const Shot& shot);
// The recording file's bytes.
testfiles::Bytes BuildRecording(const std::vector<Shot>& shots);

// The picture the recording shows once shots[0..last] have been pasted:
// black, markers clear it, rectangles that do not fit the area (the first
// picture's rectangle) and payloads that do not decode are left out; a
// Truncated shot shows its whole picture.
ui::Bitmap ExpectedPicture(const std::vector<Shot>& shots, size_t last);

// Whether the window shows `picture` at kPictureOrigin, pixel for pixel,
// with black around it.
::testing::AssertionResult WindowShows(ui::Window window, const ui::Bitmap& picture);
// Whether the window is black all over.
::testing::AssertionResult WindowIsBlack(ui::Window window);

// Counts what the engine tells its control.
class FakeControl : public pellorin::PlayControl {
public:
    bool ShowProgressBar() const override { return showProgressBar.load(); }
    void SetProgressPos(int percent) override {
        lastPercent.store(percent);
        progressCalls.fetch_add(1);
    }
    void FireSeekPosOver() override { seekOvers.fetch_add(1); }

    std::atomic<bool> showProgressBar{false};
    std::atomic<int> lastPercent{-1};
    std::atomic<int> progressCalls{0};
    std::atomic<int> seekOvers{0};
};

// Spins (yielding) until pred holds: for conditions another thread sets
// without any event to wait on.
template <typename Pred>
void WaitUntil(Pred pred) {
    while (!pred()) std::this_thread::yield();
}

// A headless control window, stepped time starting at kStartTick (or the
// tick a derived fixture gives), a control and an engine.
class PlayerTest : public ::testing::Test {
protected:
    static constexpr uint32_t kStartTick = 1000;

    explicit PlayerTest(uint32_t startTick = kStartTick) : time_(startTick) {}

    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Writes the recording to a file and opens it.
    void OpenShots(const std::vector<Shot>& shots);
    std::string WriteShots(const std::vector<Shot>& shots, const std::string& name = "lesson.kvd");
    // Starts a run and waits until its first pass parks.
    void StartRun();
    // Steps the playback thread until the play clock reads `position` ms
    // (counted from the start of the run) at a parked pass.
    void PlayTo(uint32_t position);
    // Lets the run end by itself and joins its thread.
    void FinishRun();
    // Runs `command` (which stops a run: Stop, Open) with the sleeps let
    // through, so that the playback thread can leave.
    template <typename Command>
    auto Unparked(Command command) {
        time_.FreeRun(true);
        auto result = command();
        time_.FreeRun(false);
        return result;
    }
    void StopRun() {
        Unparked([&] {
            engine_->Stop();
            return 0;
        });
    }
    // The posted WM_PLAYSTATECHANGE values waiting in this thread's queue.
    std::vector<int> TakePlayStates();

    testsupport::TempDir dir_;
    testsupport::SteppedTime time_;
    ui::Window window_ = ui::Window::None;
    FakeControl control_;
    std::unique_ptr<pellorin::PlayEngine> engine_;
    std::vector<Shot> shots_;
};

}  // namespace pellorintest
