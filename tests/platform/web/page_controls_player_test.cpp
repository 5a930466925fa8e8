// The real player control hosted for a page, with a recording made here
// and the playback thread stepped: the page's script reaching the control
// in order, conversions against its parameter types, the mirror after
// calls, puts and events and on the 100 ms tick, events after their mirror,
// and two objects on a page released at pagehide without leaving a window,
// a thread or a reference behind.
#include <dirent.h>
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/base/debug_output.h"
#include "platform/com/hresult.h"
#include "platform/ui/testing.h"
#include "tests/pellorin/player_fixture.h"
#include "tests/platform/web/page_controls_fixture.h"
#include "tests/support/stepped_time.h"

namespace webtest {
namespace {

using namespace platform::web;
using pellorintest::Full;
using Kinds = std::vector<std::string>;

// A 10 s lesson: one picture until 5 s, another after.
const std::vector<pellorintest::Shot> kLesson = {Full(0, 1), Full(1000, 1), Full(5000, 2), Full(10000, 2)};
constexpr int kWidth = 320;
constexpr int kHeight = 260;

size_t ThreadCount() {
    size_t count = 0;
    DIR* tasks = ::opendir("/proc/self/task");
    while (const dirent* entry = ::readdir(tasks)) count += entry->d_name[0] != '.';
    ::closedir(tasks);
    return count;
}

// Whether the player library holds no object and no lock.
bool PlayerLibraryIdle() {
    void* library = ::dlopen(KVD_PELLORIN_MODULE, RTLD_NOW | RTLD_NOLOAD);
    if (!library) return true;
    using CanUnloadNow = com::HRESULT (*)();
    const auto canUnloadNow = reinterpret_cast<CanUnloadNow>(::dlsym(library, "DllCanUnloadNow"));
    const bool idle = canUnloadNow && canUnloadNow() == com::S_OK;
    ::dlclose(library);
    return idle;
}

class PagePlayerTest : public PageControlsTest {
protected:
    void SetUp() override {
        PageControlsTest::SetUp();
        // Blanks and Chinese: the name reaches the control unchanged.
        lesson_ = (dir_.path() / "第一课 lesson.kvd").string();
        testfiles::WriteFile(lesson_, pellorintest::BuildRecording(kLesson));
    }
    void TearDown() override {
        // Stopping a run joins the playback thread, which must not stay parked.
        time_.FreeRun(true);
        PageControlsTest::TearDown();
    }

    // A player at (40, 60), 320 x 260, as the page's script starts it: the
    // bar shown, the lesson set, a run started and parked in its first pass.
    void StartPlayer(const std::string& proxy) {
        Create(proxy, kPlayerClassId);
        Box(proxy, 40, 60, kWidth, kHeight);
        Put(proxy, "ShowProgressBar", true);
        Put(proxy, "FileName", lesson_);
        Call(proxy, "Start");
        time_.WaitParked();
    }
    int Position(const std::string& proxy) { return Mirrored(proxy, "CurrentPosition").get<int>(); }

    testsupport::TempDir dir_;
    testsupport::SteppedTime time_{1000};
    std::string lesson_;
};

// The page's script in the usual order; each step shows in the mirror that
// follows it, so each reached the control before the next.
TEST_F(PagePlayerTest, ScriptReachesTheControlInOrderAndTheMirrorFollows) {
    Create("Player", kPlayerClassId);
    Box("Player", 40, 60, kWidth, kHeight);
    EXPECT_EQ(page_.TakeKinds(), (Kinds{"members", "mirror"}));
    EXPECT_EQ(Mirrored("Player", "Duration"), 0);

    Put("Player", "ShowProgressBar", true);
    EXPECT_EQ(page_.TakeKinds(), (Kinds{"mirror"}));
    EXPECT_EQ(Mirrored("Player", "ShowProgressBar"), true);
    EXPECT_EQ(Mirrored("Player", "Duration"), 0);

    // FileName reaches the control unchanged; the lesson's length follows.
    Put("Player", "FileName", lesson_);
    EXPECT_EQ(page_.TakeKinds(), (Kinds{"mirror"}));
    EXPECT_EQ(Mirrored("Player", "Duration"), 10000);
    EXPECT_TRUE(Mirrored("Player", "Start").is_null());  // no result before its first call

    // Start's out-value is mirrored as its last result.
    Call("Player", "Start");
    time_.WaitParked();
    EXPECT_EQ(page_.TakeKinds(), (Kinds{"mirror"}));
    EXPECT_EQ(Mirrored("Player", "Start"), true);
    EXPECT_EQ(Position("Player"), 0);

    // The seek is accepted (a lesson is open): its event comes after a
    // mirror that already holds the new position, and once.
    Call("Player", "SeekPos", {6000});
    EXPECT_EQ(page_.TakeKinds(), (Kinds{"mirror", "event SeekPosOver", "mirror"}));
    EXPECT_EQ(Position("Player"), 6000);
    time_.Step();  // the rebuild takes the seek

    // The run was started with the bar shown: the picture (160 x 120,
    // shown at its size) is centred above the bar's strip, not in the
    // whole box.
    time_.Step();
    Call("Player", "Pause");
    EXPECT_EQ(Mirrored("Player", "DestHeight"), 120);
    EXPECT_EQ(Mirrored("Player", "DestY"), (kHeight - pellorin::ControlWindow::kPanelStrip - 120) / 2);
}

// Values as a page's script passes them, converted to each member's
// parameter type: booleans as -1 / 0, numbers range-checked and rounded,
// texts parsed; what does not convert is dropped and never reaches the
// control.
TEST_F(PagePlayerTest, ValuesConvertToTheParameterTypes) {
    StartPlayer("p");
    const struct {
        const char* member;
        bool put;
        json value;
        const char* mirrored;  // the property to read back
        json expected;         // null: dropped
    } cases[] = {
        {"ShowProgressBar", true, false, "ShowProgressBar", false},
        {"ShowProgressBar", true, true, "ShowProgressBar", true},
        {"ShowProgressBar", true, 0, "ShowProgressBar", false},
        {"ShowProgressBar", true, -1, "ShowProgressBar", true},
        {"ShowProgressBar", true, 0.0, "ShowProgressBar", false},
        {"ShowProgressBar", true, 4294967296.0, "ShowProgressBar", true},
        {"ShowProgressBar", true, 1.5, "ShowProgressBar", true},
        {"ShowProgressBar", true, "abc", "ShowProgressBar", nullptr},
        // SeekPos takes an unsigned 32-bit time; 0 seeks to 1.
        {"SeekPos", false, 1.5, "CurrentPosition", 2},
        {"SeekPos", false, 2.5, "CurrentPosition", 2},
        {"SeekPos", false, 0, "CurrentPosition", 1},
        {"SeekPos", false, "7000", "CurrentPosition", 7000},
        {"SeekPos", false, true, "CurrentPosition", nullptr},     // -1
        {"SeekPos", false, -1, "CurrentPosition", nullptr},
        {"SeekPos", false, 4294967296.0, "CurrentPosition", nullptr},
        {"SeekPos", false, "abc", "CurrentPosition", nullptr},
        {"SeekPos", false, nullptr, "CurrentPosition", 1},  // null and undefined: empty, 0
        // CurrentPosition takes a signed 32-bit time; 0 stays 0.
        {"CurrentPosition", true, 0, "CurrentPosition", 0},
        {"CurrentPosition", true, 3000.4, "CurrentPosition", 3000},
        {"CurrentPosition", true, 2147483648.0, "CurrentPosition", nullptr},
        {"CurrentPosition", true, "abc", "CurrentPosition", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " " + c.value.dump());
        controls_.PushMirrors();
        const json before = Mirrored("p", c.mirrored);
        platform::DebugCapture debug;
        if (c.put) {
            Put("p", c.member, c.value);
        } else {
            Call("p", c.member, json::array({c.value}));
        }
        if (c.expected.is_null()) {
            EXPECT_TRUE(debug.Contains("does not convert"));
            EXPECT_EQ(Mirrored("p", c.mirrored), before);
            continue;
        }
        EXPECT_FALSE(debug.Contains("page message dropped"));
        EXPECT_EQ(Mirrored("p", c.mirrored), c.expected);
        if (std::string(c.mirrored) == "CurrentPosition") time_.Step();  // the rebuild takes the seek
    }
}

// Every 100 ms while a control lives, driven by the ui timer on the
// stepped clock; no tick once the last control is gone.
TEST_F(PagePlayerTest, MirrorsEveryHundredMillisecondsWhileAControlLives) {
    StartPlayer("a");
    Create("b", kPlayerClassId);
    page_.TakeKinds();

    time_.Advance(kMirrorPeriodMs - 1);
    pellorintest::PumpMessages();
    EXPECT_EQ(page_.TakeKinds(), Kinds{});
    time_.Advance(1);
    pellorintest::PumpMessages();
    EXPECT_EQ(page_.TakeKinds(), (Kinds{"mirror", "mirror"}));
    // The position read afresh: the run moved on meanwhile.
    time_.Step();
    time_.Advance(kMirrorPeriodMs);
    pellorintest::PumpMessages();
    EXPECT_EQ(page_.TakeKinds(), (Kinds{"mirror", "mirror"}));
    EXPECT_GT(Position("a"), 0);

    time_.FreeRun(true);  // the run's thread is joined
    Send(json{{"kind", "release"}, {"proxy", "a"}});
    time_.Advance(kMirrorPeriodMs);
    pellorintest::PumpMessages();
    EXPECT_EQ(page_.TakeKinds(), (Kinds{"mirror"}));
    EXPECT_EQ(page_.Last("mirror", "b").is_null(), false);

    controls_.ReleaseAll();
    time_.Advance(kMirrorPeriodMs);
    pellorintest::PumpMessages();
    EXPECT_EQ(page_.TakeKinds(), Kinds{});
}

// A click in the middle of the bar: the control seeks (SeekPosOver) and
// reports the time asked for (PosChange with its argument); each event
// reaches the page once, after a mirror that shows the seek.
TEST_F(PagePlayerTest, EventsReachThePageOnceAfterTheirMirror) {
    StartPlayer("Player");
    page_.TakeKinds();
    const ui::Window frame = frames_.made.at(0);
    // The bar's track runs from 8 to kWidth - 8, 9 px into the strip.
    const ui::Point middle{kWidth / 2, kHeight - pellorin::ControlWindow::kPanelStrip + 9};
    ui::testing::InjectMouseMove(frame, middle);
    ui::testing::InjectClick(frame, middle);
    pellorintest::PumpMessages();

    ASSERT_EQ(page_.TakeKinds(), (Kinds{"mirror", "event SeekPosOver", "mirror", "event PosChange"}));
    const json posChange = page_.Last("event", "Player");
    EXPECT_EQ(posChange["args"], json::array({5000}));
    EXPECT_EQ(Position("Player"), 5000);
}

// Two objects on one page play apart; pagehide releases both and leaves
// no window, no thread and no object of the player's library.
TEST_F(PagePlayerTest, TwoObjectsAndPagehideLeaveNothingBehind) {
    const size_t windows = ui::testing::WindowCount();
    // ThreadSanitizer's runtime starts a thread of its own at the process's
    // first thread creation: one made first keeps it out of the count.
    std::thread([] {}).join();
    const size_t threads = ThreadCount();
    ASSERT_TRUE(PlayerLibraryIdle());

    StartPlayer("one");
    StartPlayer("two");
    EXPECT_EQ(controls_.Count(), 2u);
    EXPECT_EQ(ThreadCount(), threads + 2);  // a playback thread each
    EXPECT_GT(ui::testing::WindowCount(), windows + 2);
    EXPECT_FALSE(PlayerLibraryIdle());

    page_.TakeKinds();
    Call("one", "SeekPos", {8000});
    EXPECT_EQ(page_.TakeKinds(), (Kinds{"mirror", "event SeekPosOver", "mirror"}));
    EXPECT_EQ(page_.Last("event", "two"), json());
    EXPECT_EQ(Position("one"), 8000);
    EXPECT_LT(Position("two"), 8000);

    time_.FreeRun(true);
    controls_.ReleaseAll();  // pagehide
    EXPECT_EQ(controls_.Count(), 0u);
    EXPECT_EQ(ui::testing::WindowCount(), windows);
    EXPECT_EQ(ThreadCount(), threads);
    EXPECT_TRUE(PlayerLibraryIdle());
    for (ui::Window frame : frames_.made) EXPECT_FALSE(ui::IsWindow(frame));

    // The page that comes next starts afresh.
    time_.FreeRun(false);
    StartPlayer("one");
    EXPECT_EQ(Mirrored("one", "Duration"), 10000);
}

}  // namespace
}  // namespace webtest
