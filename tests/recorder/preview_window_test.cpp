// The frame preview on the headless ui: what a record shows (and what it
// may not change), the repaint on a paint message, and Close, in time while
// frames still arrive or the pointer moves over the window, and after its
// limit when the pump does not end.

#include "recorder/preview_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/base/tick.h"
#include "platform/ui/device_context.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/testing.h"
#include "tests/recorder/preview_pictures.h"

namespace {

namespace ui = platform::ui;
using recorder::PreviewWindow;
using recorder_test::Bytes;
using recorder_test::Eventually;
using recorder_test::Picture;
using recorder_test::PreviewPicture;
using recorder_test::WindowShows;

constexpr common::Rect kArea{0, 0, 160, 120};
constexpr auto kGuard = std::chrono::seconds(20);

// The platform sleeper (and optionally the tick) for the preview's pump:
// sleeps pass at once and are told to waiting tests; a held thread's sleeps
// wait until it is released. With a fake tick, each sleep advances it.
class PumpTime : public platform::TickSource, public platform::Sleeper {
public:
    explicit PumpTime(bool fakeTick) : fakeTick_(fakeTick) {}
    void Install() {
        if (fakeTick_) platform::InstallTickSource(this);
        platform::InstallSleeper(this);
    }
    void Uninstall() {
        if (fakeTick_) platform::InstallTickSource(nullptr);
        platform::InstallSleeper(nullptr);
    }

    uint32_t Now() override { return now_.load(); }
    void Sleep(uint32_t ms) override {
        std::unique_lock lock(mutex_);
        const ui::ThreadId self = ui::GetCurrentThreadId();
        if (pacer_ != 0 && self != pacer_) {
            // Another thread's wait (Close's) passes without moving the
            // tick and lets the paced thread go, or finish one more sleep.
            if (held_ != 0) {
                held_ = 0;
            } else {
                turn_ = true;
            }
            changed_.notify_all();
            lock.unlock();
            std::this_thread::yield();
            return;
        }
        if (held_ != 0 && self == held_) {
            parked_ = true;
            changed_.notify_all();
            changed_.wait(lock, [&] { return held_ == 0; });
            parked_ = false;
        } else if (pacer_ != 0 && self == pacer_) {
            changed_.wait(lock, [&] { return turn_ || pacer_ == 0; });
            turn_ = false;
        }
        now_ += ms;
        ++sleeps_;
        changed_.notify_all();
    }

    uint64_t Sleeps() {
        std::lock_guard lock(mutex_);
        return sleeps_;
    }
    // Waits until there were more than `count` sleeps.
    bool WaitForSleepsBeyond(uint64_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kGuard, [&] { return sleeps_ > count; });
    }
    void Hold(ui::ThreadId thread) {
        std::lock_guard lock(mutex_);
        held_ = thread;
    }
    bool WaitParked() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kGuard, [&] { return parked_; });
    }
    void Release() {
        std::lock_guard lock(mutex_);
        held_ = 0;
        changed_.notify_all();
    }
    // From now on only the held thread's sleeps move the tick, and they
    // keep step with another thread's waits: its first sleep releases the
    // held thread, each later one lets it finish one sleep. So that other
    // thread looks at the tick between any two of the paced thread's sleeps.
    void PaceByHeldThread() {
        std::lock_guard lock(mutex_);
        pacer_ = held_;
    }
    void StopPacing() {
        std::lock_guard lock(mutex_);
        pacer_ = 0;
        changed_.notify_all();
    }

private:
    const bool fakeTick_;
    std::atomic<uint32_t> now_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t sleeps_ = 0;
    ui::ThreadId held_ = 0;
    ui::ThreadId pacer_ = 0;
    bool turn_ = false;
    bool parked_ = false;
};

class PreviewWindowTest : public ::testing::Test {
protected:
    // The default place is then 480 x 360: the pictures show at their size.
    void SetUp() override { ui::testing::SetHeadlessScreenSize({640, 480}); }

    const PreviewPicture full_ = PreviewPicture::Make(kArea, 1);
};

// ---- what a record shows ---------------------------------------------------

enum class Payload { Jpeg, NotJpeg, OtherSize, None };

struct RecordCase {
    const char* name;
    common::Rect rect;
    Payload payload;
    bool shown;  // pasted over the first frame
};

void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.name; }

class PreviewRecordTest : public PreviewWindowTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(PreviewRecordTest, ShowsOnlyAPictureOfItsRectangleInsideTheFirst) {
    const RecordCase& c = GetParam();
    PreviewWindow preview;
    ASSERT_TRUE(ui::IsWindow(preview.Window()));
    preview.ShowFrame(full_.Record());
    ASSERT_TRUE(WindowShows(preview.Window(), full_.decoded));

    const PreviewPicture next = PreviewPicture::Make(c.rect.IsEmpty() ? kArea : c.rect, 2);
    common::tagINDEX record = next.Record();
    record.rect = c.rect;
    const Bytes notJpeg(next.jpeg.size(), 0x5A);
    const PreviewPicture small = PreviewPicture::Make({0, 0, 8, 8}, 3);
    switch (c.payload) {
    case Payload::Jpeg:
        break;
    case Payload::NotJpeg:
        record.data = const_cast<uint8_t*>(notJpeg.data());
        break;
    case Payload::OtherSize:
        record.size = small.Record().size;
        record.data = small.Record().data;
        break;
    case Payload::None:
        record.data = nullptr;
        break;
    }
    preview.ShowFrame(record);

    Picture expected = full_.decoded;
    if (c.shown) expected.Paste(next.decoded, c.rect.left, c.rect.top);
    EXPECT_TRUE(WindowShows(preview.Window(), expected));
}

INSTANTIATE_TEST_SUITE_P(
    Records, PreviewRecordTest,
    ::testing::Values(RecordCase{"a changed rectangle", {32, 16, 96, 64}, Payload::Jpeg, true},
                      RecordCase{"a rectangle reaching outside", {128, 96, 192, 144}, Payload::Jpeg, false},
                      RecordCase{"a larger full frame", {0, 0, 320, 240}, Payload::Jpeg, false},
                      RecordCase{"an empty rectangle", {40, 40, 40, 80}, Payload::Jpeg, false},
                      RecordCase{"a payload that is no JPEG", {32, 16, 96, 64}, Payload::NotJpeg, false},
                      RecordCase{"a picture of another size", {32, 16, 96, 64}, Payload::OtherSize, false},
                      RecordCase{"no payload", {32, 16, 96, 64}, Payload::None, false}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

// ---- painting ----------------------------------------------------------------

TEST_F(PreviewWindowTest, PaintMessageDrawsThePictureAgain) {
    PumpTime time(false);
    time.Install();
    {
        PreviewWindow preview;
        const ui::Window window = preview.Window();
        preview.ShowFrame(full_.Record());
        // Something else draws over the window; the system then asks it to
        // paint itself.
        ui::GetDC(window).FillRect(ui::GetClientRect(window), ui::Rgb(255, 0, 0));
        ASSERT_FALSE(WindowShows(window, full_.decoded));
        const uint64_t sleeps = time.Sleeps();
        ui::InvalidateRect(window, std::nullopt, true);
        // The pump sleeps after the paint message.
        ASSERT_TRUE(time.WaitForSleepsBeyond(sleeps));
        EXPECT_TRUE(WindowShows(window, full_.decoded));
        EXPECT_TRUE(preview.Close());
    }
    time.Uninstall();
}

// ---- closing -----------------------------------------------------------------

TEST_F(PreviewWindowTest, ClosesInTimeWhileFramesStillArrive) {
    PumpTime time(false);
    time.Install();
    {
        PreviewWindow preview;
        const ui::Window window = preview.Window();
        const PreviewPicture part = PreviewPicture::Make({16, 16, 64, 48}, 4);
        std::atomic<bool> stop{false};
        std::atomic<bool> drawing{false};
        std::thread feeder([&] {
            for (bool even = true; !stop.load(); even = !even) {
                preview.ShowFrame(even ? full_.Record() : part.Record());
                drawing = true;
            }
        });
        ASSERT_TRUE(Eventually([&] { return drawing.load(); }));
        EXPECT_TRUE(preview.Close());
        EXPECT_FALSE(ui::IsWindow(window));
        EXPECT_TRUE(preview.Close());  // the first result again
        stop = true;
        feeder.join();
    }
    time.Uninstall();
}

TEST_F(PreviewWindowTest, CloseGivesUpOnAPumpThatDoesNotEnd) {
    // Outlives the pump, which may still sleep on it after the test.
    static PumpTime time(true);
    time.Install();
    auto preview = std::make_unique<PreviewWindow>();
    const ui::Window window = preview->Window();
    preview->ShowFrame(full_.Record());
    // The pump handles one message and then stays in its sleep.
    time.Hold(ui::GetWindowThreadId(window));
    ASSERT_TRUE(ui::PostMessage(window, ui::WM_NULL));
    ASSERT_TRUE(time.WaitParked());

    const uint32_t start = time.Now();
    EXPECT_FALSE(preview->Close());
    EXPECT_GE(time.Now() - start, PreviewWindow::kCloseWaitMs);
    EXPECT_LT(time.Now() - start, PreviewWindow::kCloseWaitMs + 100);
    preview->ShowFrame(full_.Record());  // dropped
    preview.reset();

    // Let go, the pump takes its window down and ends by itself.
    time.Release();
    EXPECT_TRUE(Eventually([&] { return !ui::IsWindow(window); }));
    time.Uninstall();
}

// The pointer moving over the window while the pump sleeps leaves one move
// waiting, not one per motion, so the close message is not held up behind
// them (60 moves at the pump's 100 ms each would take 6 s).
TEST_F(PreviewWindowTest, PointerMotionDoesNotHoldUpClose) {
    // Outlives a pump that Close might give up on.
    static PumpTime time(true);
    time.Install();
    auto preview = std::make_unique<PreviewWindow>();
    const ui::Window window = preview->Window();
    time.Hold(ui::GetWindowThreadId(window));
    ASSERT_TRUE(ui::PostMessage(window, ui::WM_NULL));
    ASSERT_TRUE(time.WaitParked());
    for (int i = 0; i < 60; ++i) ui::testing::InjectMouseMove(window, {10 + i, 20 + i});

    // Close's waits let the pump go one sleep at a time; only the pump's
    // sleeps count.
    time.PaceByHeldThread();
    EXPECT_TRUE(preview->Close());
    time.StopPacing();
    preview.reset();
    EXPECT_TRUE(Eventually([&] { return !ui::IsWindow(window); }));
    time.Uninstall();
}

}  // namespace
