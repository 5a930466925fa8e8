/*
 * Drives ScrCap against a synthetic screen installed as the screen backend, with a fake tick that
 * sets the clock time of every grab. Each test configures a capture area, threshold and period,
 * paints or marks screen regions changed, calls Grab, and checks three things: the return code,
 * the rectangle written back and the pixel bytes copied out. It also checks the synthetic screen's
 * counts of full grabs, opens and closes. The cases cover when a grab becomes full (first, forced,
 * over the threshold, past the period), cropping to the area, direct mode, driver failures and the
 * two stamp rules.
 */
#include "common/scr_cap.h"

#include "common/pausable_clock.h"
#include "platform/base/text_error.h"
#include "platform/base/tick.h"
#include "platform/screen/synthetic_screen.h"
#include "platform/screen/x11_screen_backend.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using common::kGrabChanged;
using common::kGrabError;
using common::kGrabNothing;
using common::Rect;
using common::ScrCap;
using common::ScrCapConfig;
using platform::SyntheticScreen;

// The synthetic screen's size in pixels, and the fake tick at which g_clock is started, so clock
// time is the tick minus kTickAtStart.
constexpr int32_t kWidth = 120;
constexpr int32_t kHeight = 100;
constexpr uint32_t kTickAtStart = 50000;

// Copies the rectangle into the left, top, width and height fields. The defaults are a 100 %
// threshold, which no change can exceed, and a 1000 s period, which no test here reaches, so
// neither fires unless a test asks for it.
ScrCapConfig Config(const Rect& area, int32_t threshold = 100, int32_t periodSeconds = 1000, bool direct = false) {
    ScrCapConfig config;
    config.direct = direct;
    config.left = area.left;
    config.top = area.top;
    config.width = area.Width();
    config.height = area.Height();
    config.fullThresholdPercent = threshold;
    config.fullPeriodSeconds = periodSeconds;
    return config;
}

// A synthetic screen full of distinct pixels, a fake tick and g_clock
// started at it, so that clock time t is At(t).
class ScrCapTest : public ::testing::Test {
protected:
    // The byte pattern i * 31 + i / 7 gives neighbouring bytes different values, so a copy taken
    // from the wrong offset fails the pixel comparisons.
    void SetUp() override {
        std::vector<uint8_t> noise(kWidth * kHeight * 3);
        for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 31 + i / 7);
        screen_.Paint({0, 0, kWidth, kHeight}, noise.data());
        // Stopping, then starting, restarts g_clock at the current fake tick, kTickAtStart, which
        // is what makes At(t) read t on the clock.
        common::g_clock.Stop();
        common::g_clock.Start();
    }
    void TearDown() override { common::g_clock.Stop(); }

    // Moves the fake tick only; g_clock derives its time from it.
    void At(uint32_t clockMs) { fake_.time().Set(kTickAtStart + clockMs); }

    // The first constructor argument is false here, where the second-library test passes true.
    // AfterFullGrab is the stamp rule used unless a test picks another.
    std::unique_ptr<ScrCap> Make(const ScrCapConfig& config,
                                 ScrCap::StampRule rule = ScrCap::StampRule::AfterFullGrab) {
        auto cap = std::make_unique<ScrCap>(false, rule);
        cap->SetConfig(config);
        return cap;
    }

    // Writes the delivered rectangle into rect_ and its pixels into out_.
    int32_t Grab(ScrCap& cap, bool forceFull = false) { return cap.Grab(&rect_, out_.data(), forceFull); }

    // The bytes a grab of the screen rectangle `screenRect` must deliver.
    std::vector<uint8_t> Delivered(const Rect& r) const {
        // Takes the first width * height * 3 bytes of out_, i.e. the packed three-byte pixels of
        // r, for comparison with OnScreen.
        return {out_.begin(), out_.begin() + static_cast<ptrdiff_t>(r.Width()) * r.Height() * 3};
    }
    std::vector<uint8_t> OnScreen(const Rect& r) const { return screen_.Pixels({r.left, r.top, r.right, r.bottom}); }

    // Members build in declaration order: tick first, then the screen, then the backend installer,
    // which is destroyed first so the screen outlives its installation.
    platform::ScopedFakeTime fake_{kTickAtStart};
    SyntheticScreen screen_{kWidth, kHeight};
    platform::ScopedScreenBackend installed_{screen_};
    Rect rect_;
    // Sized for the whole screen at three bytes per pixel, the largest rectangle any grab in these
    // tests delivers.
    std::vector<uint8_t> out_ = std::vector<uint8_t>(kWidth * kHeight * 3);
};

const Rect kWholeScreen{0, 0, kWidth, kHeight};

// --- first and forced grabs ------------------------------------------------

class FirstGrabTest : public ScrCapTest, public ::testing::WithParamInterface<bool> {};

// The first grab is full and delivers the whole screen whether or not it is forced. A second grab
// with nothing marked changed returns kGrabNothing.
TEST_P(FirstGrabTest, IsFullWhateverForceSays) {
    auto cap = Make(Config(kWholeScreen));
    At(1000);
    ASSERT_EQ(Grab(*cap, GetParam()), kGrabChanged);
    EXPECT_EQ(screen_.FullGrabs(), 1);
    EXPECT_EQ(rect_, kWholeScreen);
    EXPECT_EQ(Delivered(rect_), OnScreen(kWholeScreen));
    EXPECT_EQ(Grab(*cap), kGrabNothing);
}

INSTANTIATE_TEST_SUITE_P(Forced, FirstGrabTest, ::testing::Bool());

// Traced: two grabs at clock 0 are both full (FullGrabs 2). Once the clock reads 5, one more grab
// is full (3), and only then does an idle grab return kGrabNothing.
TEST_F(ScrCapTest, ClockAtZeroKeepsTheNextGrabFull) {
    auto cap = Make(Config(kWholeScreen));
    At(0);
    EXPECT_EQ(Grab(*cap), kGrabChanged);
    EXPECT_EQ(Grab(*cap), kGrabChanged);
    EXPECT_EQ(screen_.FullGrabs(), 2);
    At(5);
    EXPECT_EQ(Grab(*cap), kGrabChanged);
    EXPECT_EQ(Grab(*cap), kGrabNothing);
    EXPECT_EQ(screen_.FullGrabs(), 3);
}

// Period 10 s. The forced grab at 9 s is full, yet the period still counts from the grab at 1 s:
// at 11.001 s a one-pixel change already brings a third full grab of the whole area.
TEST_F(ScrCapTest, ForcedGrabIsFullAndLeavesThePeriodAlone) {
    auto cap = Make(Config(kWholeScreen, 100, 10));
    At(1000);
    Grab(*cap);
    At(9000);
    ASSERT_EQ(Grab(*cap, true), kGrabChanged);
    EXPECT_EQ(rect_, kWholeScreen);
    EXPECT_EQ(screen_.FullGrabs(), 2);
    At(11001);  // 10.001 s after the first grab, 2.001 s after the forced one
    screen_.MarkChanged({1, 1, 2, 2});
    ASSERT_EQ(Grab(*cap), kGrabChanged);
    EXPECT_EQ(screen_.FullGrabs(), 3);
    EXPECT_EQ(rect_, kWholeScreen);
}

// The full frame covers the whole area, so a threshold below 100 fires at
// once and a second full grab follows.
TEST_F(ScrCapTest, FullGrabFiresTheThresholdAtOnce) {
    // The area is 40 x 40 at (10, 10). The delivered rectangle is relative to it, so it reads (0,
    // 0, 40, 40).
    auto cap = Make(Config({10, 10, 50, 50}, 90));
    At(1000);
    ASSERT_EQ(Grab(*cap), kGrabChanged);
    EXPECT_EQ(screen_.FullGrabs(), 2);
    EXPECT_EQ(rect_, (Rect{0, 0, 40, 40}));
}

// --- the threshold -----------------------------------------------------------

struct ThresholdCase {
    const char* name;
    Rect change;  // inside the 100 x 100 area; 10 % is 1000 pixels
    bool full;
};
void PrintTo(const ThresholdCase& c, std::ostream* os) { *os << c.name; }

class ThresholdTest : public ScrCapTest, public ::testing::WithParamInterface<ThresholdCase> {};

// Threshold 10 % of a 100 x 100 area at the origin. A partial grab delivers the changed rectangle
// unshifted, because the area starts at (0, 0). A full one delivers the whole area.
TEST_P(ThresholdTest, OnlyMoreThanThePercentageMakesAFullGrab) {
    const Rect area{0, 0, 100, 100};
    auto cap = Make(Config(area, 10));
    At(1000);
    Grab(*cap);
    // Full grabs are counted after the first grab, so only a full grab caused by the marked change
    // shows in the difference.
    const int fullBefore = screen_.FullGrabs();
    screen_.MarkChanged({GetParam().change.left, GetParam().change.top, GetParam().change.right,
                         GetParam().change.bottom});
    At(2000);
    ASSERT_EQ(Grab(*cap), kGrabChanged);
    EXPECT_EQ(screen_.FullGrabs() - fullBefore, GetParam().full ? 1 : 0);
    EXPECT_EQ(rect_, GetParam().full ? area : GetParam().change);
}

INSTANTIATE_TEST_SUITE_P(Cases, ThresholdTest,
                         ::testing::Values(ThresholdCase{"Below", {0, 0, 27, 37}, false},   // 999
                                           ThresholdCase{"At", {0, 0, 20, 50}, false},      // 1000
                                           ThresholdCase{"Above", {0, 0, 11, 91}, true}),   // 1001
                         [](const auto& info) { return std::string(info.param.name); });

// --- the period --------------------------------------------------------------

class PeriodTest : public ScrCapTest, public ::testing::WithParamInterface<uint32_t> {};

// Period 2 s after a full grab at 1 s. Changes 1999 ms and 2000 ms later stay partial and deliver
// (5, 5, 6, 6); at 2001 ms the grab is full. The period must be exceeded, not merely reached.
TEST_P(PeriodTest, OnlyAChangeMoreThanThePeriodAfterTheLastFullGrabIsFull) {
    auto cap = Make(Config(kWholeScreen, 100, 2));
    At(1000);
    Grab(*cap);
    At(1000 + GetParam());
    screen_.MarkChanged({5, 5, 6, 6});
    ASSERT_EQ(Grab(*cap), kGrabChanged);
    const bool full = GetParam() > 2000;
    EXPECT_EQ(screen_.FullGrabs(), full ? 2 : 1);
    EXPECT_EQ(rect_, full ? kWholeScreen : (Rect{5, 5, 6, 6}));
}

INSTANTIATE_TEST_SUITE_P(SinceFull, PeriodTest, ::testing::Values(1999u, 2000u, 2001u),
                         [](const auto& info) { return "Ms" + std::to_string(info.param); });

// After the restart the clock reads 100 ms at the next grab, below the 5000 ms stamp of the last
// full grab. The grab is full without waiting out the 2 s period.
TEST_F(ScrCapTest, RestartedClockMakesTheNextChangeFull) {
    auto cap = Make(Config(kWholeScreen, 100, 2));
    At(5000);
    Grab(*cap);
    common::g_clock.Stop();
    common::g_clock.Start();  // now reads less than the last full-grab time
    At(5100);
    screen_.MarkChanged({5, 5, 6, 6});
    ASSERT_EQ(Grab(*cap), kGrabChanged);
    EXPECT_EQ(screen_.FullGrabs(), 2);
}

// --- cropping to the capture area -------------------------------------------

struct CropCase {
    const char* name;
    Rect change;  // screen pixels; the area is (20, 30)-(60, 70)
    int32_t result;
    Rect relative;
};
void PrintTo(const CropCase& c, std::ostream* os) { *os << c.name; }

class CropTest : public ScrCapTest, public ::testing::WithParamInterface<CropCase> {};

// Area (20, 30)-(60, 70), 40 x 40. A change is clipped to the area and shifted by (-20, -30). For
// Partial, (10, 25)-(30, 45) clips to (20, 30)-(30, 45) and becomes (0, 0, 10, 15).
TEST_P(CropTest, DeliversThePartInsideTheAreaRelativeToIt) {
    const Rect area{20, 30, 60, 70};
    auto cap = Make(Config(area));
    At(1000);
    ASSERT_EQ(Grab(*cap), kGrabChanged);
    EXPECT_EQ(rect_, (Rect{0, 0, 40, 40}));
    EXPECT_EQ(Delivered(rect_), OnScreen(area));

    const Rect& c = GetParam().change;
    screen_.MarkChanged({c.left, c.top, c.right, c.bottom});
    ASSERT_EQ(Grab(*cap), GetParam().result);
    // Only a changed result carries a rectangle and pixels worth checking.
    if (GetParam().result != kGrabChanged) return;
    EXPECT_EQ(rect_, GetParam().relative);
    const Rect& r = GetParam().relative;
    // Shifts the relative rectangle back by the area's origin to find the screen pixels it must
    // match.
    EXPECT_EQ(Delivered(r), OnScreen({r.left + 20, r.top + 30, r.right + 20, r.bottom + 30}));
}

// TouchingLeft ends at x = 20, the area's left edge, and TouchingBelow starts at y = 70, its
// bottom. Neither counts as overlap, so right and bottom edges are exclusive.
INSTANTIATE_TEST_SUITE_P(
    Cases, CropTest,
    ::testing::Values(CropCase{"Left", {0, 40, 10, 50}, kGrabNothing, {}},
                      CropCase{"TouchingLeft", {10, 40, 20, 50}, kGrabNothing, {}},
                      CropCase{"Right", {70, 40, 80, 50}, kGrabNothing, {}},
                      CropCase{"Above", {30, 0, 40, 10}, kGrabNothing, {}},
                      CropCase{"TouchingBelow", {30, 70, 40, 90}, kGrabNothing, {}},
                      CropCase{"Partial", {10, 25, 30, 45}, kGrabChanged, {0, 0, 10, 15}},
                      CropCase{"Inside", {25, 35, 30, 40}, kGrabChanged, {5, 5, 10, 10}},
                      CropCase{"Whole", {10, 20, 70, 80}, kGrabChanged, {0, 0, 40, 40}}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty capture area never overlaps: no threshold or period grab, and a
// crop that leaves nothing delivers nothing.
class EmptyAreaTest : public ScrCapTest, public ::testing::WithParamInterface<Rect> {};

// Threshold 0 and period 0, yet the whole-screen change 89 s later makes no full grab. Only the
// first grab and the forced one are full (FullGrabs 2), and every grab returns kGrabNothing.
TEST_P(EmptyAreaTest, DeliversNothingAndOnlyFirstAndForcedGrabsAreFull) {
    auto cap = Make(Config(GetParam(), 0, 0));
    At(1000);
    EXPECT_EQ(Grab(*cap), kGrabNothing);
    At(90000);
    screen_.MarkChanged(platform::ScreenRect{0, 0, kWidth, kHeight});
    EXPECT_EQ(Grab(*cap), kGrabNothing);
    EXPECT_EQ(Grab(*cap, true), kGrabNothing);
    EXPECT_EQ(screen_.FullGrabs(), 2);
}

INSTANTIATE_TEST_SUITE_P(Areas, EmptyAreaTest,
                         ::testing::Values(Rect{30, 30, 30, 60}, Rect{30, 30, 60, 30}, Rect{30, 30, 25, 60}),
                         [](const auto& info) {
                             // {30, 30, 25, 60} has width -5. The other two areas have zero width
                             // or zero height.
                             const Rect& r = info.param;
                             return r.Width() < 0 ? "NegativeWidth" : r.Width() == 0 ? "ZeroWidth" : "ZeroHeight";
                         });

// --- direct mode ---------------------------------------------------------------

TEST_F(ScrCapTest, DirectModeDeliversTheDriversRectangleInScreenPixels) {
    // Direct mode ignores the configured area. The first grab delivers the whole screen, and a
    // later change arrives in screen coordinates, neither clipped nor shifted.
    auto cap = Make(Config({20, 30, 60, 70}, 100, 1000, true));
    At(1000);
    ASSERT_EQ(Grab(*cap), kGrabChanged);
    EXPECT_EQ(rect_, kWholeScreen);
    EXPECT_EQ(Delivered(rect_), OnScreen(kWholeScreen));
    // Fill changes pixels without a separate MarkChanged, and the next grab reports exactly that
    // rectangle.
    screen_.Fill({0, 0, 5, 5}, 1, 2, 3);
    ASSERT_EQ(Grab(*cap), kGrabChanged);
    EXPECT_EQ(rect_, (Rect{0, 0, 5, 5}));
    EXPECT_EQ(Delivered(rect_), OnScreen(rect_));
}

TEST_F(ScrCapTest, DirectModeWithoutAnAreaPassesEveryChange) {
    // Direct mode with an empty area, 90 % threshold and 120 s period. A whole-screen change 499 s
    // after the first grab is delivered as a plain changed grab, and FullGrabs stays 1: neither
    // the threshold nor the period applies.
    auto cap = Make(Config({0, 0, 0, 0}, 90, 120, true));
    At(1000);
    ASSERT_EQ(Grab(*cap), kGrabChanged);
    EXPECT_EQ(screen_.FullGrabs(), 1);
    screen_.MarkChanged({0, 0, kWidth, kHeight});
    At(500000);
    ASSERT_EQ(Grab(*cap), kGrabChanged);
    EXPECT_EQ(rect_, kWholeScreen);
    EXPECT_EQ(screen_.FullGrabs(), 1);
}

// --- driver results and failures ---------------------------------------------

struct OpenCase {
    int failures;
    bool opens;
};
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.failures; }

class OpenTest : public ScrCapTest, public ::testing::WithParamInterface<OpenCase> {};

// FailOpens(n) makes the first n driver opens fail. With 0 or 1 failure the constructor succeeds
// after n + 1 opens, reports the screen size, and closing it adds exactly one Close. With 2
// failures the constructor gives up after two opens and throws TextError carrying the driver text.
TEST_P(OpenTest, RetriesOnceThenThrows) {
    screen_.FailOpens(GetParam().failures);
    if (!GetParam().opens) {
        try {
            ScrCap cap(false);
            FAIL() << "constructed";
        } catch (const platform::TextError& e) {
            EXPECT_EQ(e.text(), "初始化显示驱动失败!");
        }
        EXPECT_EQ(screen_.Opens(), 2);
        return;
    }
    auto cap = std::make_unique<ScrCap>(false);
    EXPECT_EQ(cap->ScreenWidth(), kWidth);
    EXPECT_EQ(cap->ScreenHeight(), kHeight);
    EXPECT_EQ(screen_.Opens(), GetParam().failures + 1);
    const int closes = screen_.Closes();
    cap.reset();
    EXPECT_EQ(screen_.Closes(), closes + 1);
}

INSTANTIATE_TEST_SUITE_P(Failures, OpenTest,
                         ::testing::Values(OpenCase{0, true}, OpenCase{1, true}, OpenCase{2, false}),
                         [](const auto& info) { return "Failing" + std::to_string(info.param.failures); });

// Which driver grab gets the queued result, the result that grab returns, and what ScrCap::Grab
// must then return.
struct DriverResultCase {
    const char* name;
    SyntheticScreen::GrabKind kind;
    int32_t driverResult;
    int32_t result;
};
void PrintTo(const DriverResultCase& c, std::ostream* os) { *os << c.name; }

class DriverResultTest : public ScrCapTest, public ::testing::WithParamInterface<DriverResultCase> {};

// A change covering the whole area makes a threshold grab follow the changed
// grab; a failure of either is what Grab returns.
TEST_P(DriverResultTest, ErrorAndNothingAreReturnedAtOnce) {
    // With a 50 % threshold, the whole-screen change makes the changed grab exceed it, so a
    // threshold (full) grab follows. The queued result lands on whichever kind the case names.
    auto cap = Make(Config(kWholeScreen, 50));
    At(1000);
    Grab(*cap);
    screen_.MarkChanged({0, 0, kWidth, kHeight});
    screen_.QueueGrabResult(GetParam().driverResult, GetParam().kind);
    EXPECT_EQ(Grab(*cap), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DriverResultTest,
    ::testing::Values(
        DriverResultCase{"ChangedError", SyntheticScreen::GrabKind::Changed, platform::kScreenGrabError, kGrabError},
        DriverResultCase{"ChangedNothing", SyntheticScreen::GrabKind::Changed, platform::kScreenGrabUnchanged,
                         kGrabNothing},
        DriverResultCase{"ThresholdError", SyntheticScreen::GrabKind::Full, platform::kScreenGrabError, kGrabError},
        DriverResultCase{"ThresholdNothing", SyntheticScreen::GrabKind::Full, platform::kScreenGrabUnchanged,
                         kGrabNothing}),
    [](const auto& info) { return std::string(info.param.name); });

// The recorder records a threshold grab's time whatever it returned; the
// server only when it delivered a frame. The difference shows at the next
// period test.
class StampRuleTest : public ScrCapTest, public ::testing::WithParamInterface<ScrCap::StampRule> {};

// Period 10 s, threshold 50 %. At 9 s a whole-screen change brings a threshold grab that delivers
// nothing. At 12 s, OnFullFrame still dates the last full grab at 1 s: 11 s exceeds the period and
// the grab is full. AfterFullGrab stamped 9 s, only 3 s ago, so the grab stays partial.
TEST_P(StampRuleTest, ThresholdGrabThatDeliversNothing) {
    auto cap = Make(Config(kWholeScreen, 50, 10), GetParam());
    At(1000);
    Grab(*cap);
    At(9000);
    screen_.MarkChanged({0, 0, kWidth, kHeight});
    screen_.QueueGrabResult(platform::kScreenGrabUnchanged, SyntheticScreen::GrabKind::Full);
    ASSERT_EQ(Grab(*cap), kGrabNothing);
    const int fullBefore = screen_.FullGrabs();
    At(12000);  // 11 s after the last delivered full frame, 3 s after the empty one
    screen_.MarkChanged({1, 1, 2, 2});
    ASSERT_EQ(Grab(*cap), kGrabChanged);
    const bool periodFired = GetParam() == ScrCap::StampRule::OnFullFrame;
    EXPECT_EQ(screen_.FullGrabs() - fullBefore, periodFired ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Rules, StampRuleTest,
                         ::testing::Values(ScrCap::StampRule::AfterFullGrab, ScrCap::StampRule::OnFullFrame),
                         [](const auto& info) {
                             return info.param == ScrCap::StampRule::AfterFullGrab ? "AfterFullGrab" : "OnFullFrame";
                         });

// A resolution change after the grabber opened never makes it write past a
// buffer sized from the grabber's screen size.
TEST_F(ScrCapTest, GrabsStayInsideTheSizeFixedAtOpen) {
    // Each mode opens at 120 x 100, then the screen doubles. Both a forced grab and a changed grab
    // into a buffer sized exactly ScreenWidth * ScreenHeight * 3 still report the 120 x 100
    // rectangle.
    for (bool direct : {true, false}) {
        auto cap = Make(Config(kWholeScreen, 100, 1000, direct));
        std::vector<uint8_t> exact(static_cast<size_t>(cap->ScreenWidth()) * cap->ScreenHeight() * 3);
        screen_.Resize(kWidth * 2, kHeight * 2);
        screen_.Fill({0, 0, kWidth * 2, kHeight * 2}, 1, 2, 3);
        At(1000);
        ASSERT_EQ(cap->Grab(&rect_, exact.data(), true), kGrabChanged);
        EXPECT_EQ(rect_, kWholeScreen);
        screen_.Fill({0, 0, kWidth * 2, kHeight * 2}, 4, 5, 6);
        ASSERT_EQ(cap->Grab(&rect_, exact.data(), false), kGrabChanged);
        EXPECT_EQ(rect_, kWholeScreen);
        // Restores the original size before the next iteration constructs a new capture.
        screen_.Resize(kWidth, kHeight);
    }
}

// --- the second capture library ----------------------------------------------

TEST_F(ScrCapTest, SecondLibraryResultsAreMapped) {
    // With the second library: its first grab maps to kGrabChanged, an idle grab to kGrabNothing,
    // a painted rectangle comes back as is, and a queued driver error also yields kGrabNothing.
    ScrCap cap(true);
    cap.SetConfig(Config(kWholeScreen));
    EXPECT_EQ(cap.ScreenWidth(), kWidth);
    At(1000);
    ASSERT_EQ(Grab(cap), kGrabChanged);  // its 0
    EXPECT_EQ(rect_, kWholeScreen);
    EXPECT_EQ(Grab(cap), kGrabNothing);
    screen_.Fill({3, 4, 5, 6}, 1, 1, 1);
    ASSERT_EQ(Grab(cap), kGrabChanged);
    EXPECT_EQ(rect_, (Rect{3, 4, 5, 6}));
    screen_.MarkChanged({3, 4, 5, 6});
    screen_.QueueGrabResult(platform::kScreenGrabError);
    EXPECT_EQ(Grab(cap), kGrabNothing);  // the library has no error result
}

TEST(ScrCapWithoutScreen, UnreachableDisplayThrowsTheDriverText) {
    // A display name the test expects to be unreachable. For both libraries, construction throws
    // TextError with the same driver text as the failed-open case.
    platform::X11ScreenBackend nowhere(":65001");
    platform::ScopedScreenBackend installed(nowhere);
    for (bool secondLibrary : {false, true}) {
        try {
            ScrCap cap(secondLibrary);
            FAIL() << "constructed";
        } catch (const platform::TextError& e) {
            EXPECT_EQ(e.text(), "初始化显示驱动失败!");
        }
    }
}

}  // namespace
