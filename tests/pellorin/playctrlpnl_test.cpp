// The progress and seek bar: its pixels at several positions, the clickable
// band and the percent a click gives, and how playback updates follow a
// click.
#include <gtest/gtest.h>

#include <vector>

#include "pellorin/playctrlpnl.h"
#include "platform/ui/device_context.h"
#include "platform/ui/testing.h"
#include "tests/pellorin/player_fixture.h"

namespace pellorintest {
namespace {

using pellorin::CPlayCtrlPnl;

constexpr const char* kHostClass = "PanelTestHost";
constexpr int kPanelHeight = 20;

// A panel of the given width filling a pop-up host 20 pixels high.
class PanelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ui::RegisterWindowClass(ui::WindowClass{.name = kHostClass, .proc = ui::DefWindowProc});
    }
    static void TearDownTestSuite() { ui::UnregisterWindowClass(kHostClass); }

    void TearDown() override {
        if (host_ != ui::Window::None) ui::DestroyWindow(host_);
    }

    void MakePanel(int width) {
        host_ = ui::CreateWindow(ui::WindowParams{.className = kHostClass,
                                                  .style = ui::WS_POPUP | ui::WS_VISIBLE,
                                                  .rect = ui::Rect::FromSize(0, 0, width, kPanelHeight)});
        ASSERT_NE(host_, ui::Window::None);
        ASSERT_TRUE(panel_.Create(host_));
        panel_.SetSeekCallback([this](int percent) { seeks_.push_back(percent); });
        ui::SetWindowPos(panel_.window(), ui::Rect::FromSize(0, 0, width, kPanelHeight), 0);
        PumpMessages();
    }

    void Click(ui::Point point) {
        ui::testing::InjectMouseMove(host_, point);
        ui::testing::InjectClick(host_, point);
        PumpMessages();
    }

    ui::Window host_ = ui::Window::None;
    CPlayCtrlPnl panel_;
    std::vector<int> seeks_;
};

// What row y (7 to 12) of a panel `width` wide shows at x, position as
// drawn (0 to 100).
ui::Color Expected(int width, int percent, int x, int y) {
    const int fill = static_cast<int>((width - 16) * (percent / 100.0));
    const bool onTrack = x >= 8 && x <= width - 9;
    const bool onFill = x >= 8 && x <= 7 + fill;
    switch (y) {
    case 8:
        return onTrack ? CPlayCtrlPnl::kTrackTop : CPlayCtrlPnl::kBackground;
    case 9:
    case 10:
        return onFill ? CPlayCtrlPnl::kFill[y - 9] : CPlayCtrlPnl::kBackground;
    case 11:
        if (onFill) return CPlayCtrlPnl::kFill[2];
        return onTrack ? CPlayCtrlPnl::kTrackBottom : CPlayCtrlPnl::kBackground;
    default:
        return CPlayCtrlPnl::kBackground;
    }
}

TEST_F(PanelTest, DrawsTheTrackAndTheFillForThePosition) {
    constexpr int kWidth = 216;
    MakePanel(kWidth);
    // 150: a run's last update can pass 100; the fill ends with the track
    // and the value is kept.
    for (const int position : {0, 50, 100, 150}) {
        SCOPED_TRACE(position);
        panel_.SetPos(position);
        PumpMessages();
        EXPECT_EQ(panel_.position(), position);
        const ui::Bitmap shown = ui::testing::ReadWindowPixels(panel_.window());
        ASSERT_EQ(shown.Width(), kWidth);
        const int drawn = std::min(position, 100);
        for (int y = 7; y <= 12; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                ASSERT_TRUE(shown.PixelAt(x, y) == Expected(kWidth, drawn, x, y)) << "pixel (" << x << "," << y << ")";
            }
        }
    }
}

// A WM_PAINT that hands over a context: the track is drawn into it.
TEST_F(PanelTest, DrawsIntoAContextHandedOverWithThePaint) {
    constexpr int kWidth = 216;
    MakePanel(kWidth);
    panel_.SetPos(50);
    PumpMessages();
    ui::Bitmap picture(kWidth, kPanelHeight);
    picture.Fill(ui::Rect::FromSize(0, 0, kWidth, kPanelHeight), CPlayCtrlPnl::kBackground);
    {
        ui::DeviceContext dc(picture);
        ui::SendMessage(panel_.window(), ui::WM_PAINT, ui::ContextParam(dc));
    }
    for (int y = 7; y <= 12; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            ASSERT_TRUE(picture.PixelAt(x, y) == Expected(kWidth, 50, x, y)) << "pixel (" << x << "," << y << ")";
        }
    }
}

constexpr int kOutside = -1;  // the arrow; the click gives nothing
constexpr int kNoTrack = -2;  // the hand, but a track of no length: ignored

struct ClickCase {
    int width;
    ui::Point at;
    int percent;  // or kOutside, kNoTrack
};

TEST_F(PanelTest, ClickInTheBandGivesItsPercent) {
    const std::vector<ClickCase> cases = {
        {216, {8, 12}, 0},    {216, {10, 8}, 1},    {216, {108, 17}, 50}, {216, {207, 12}, 99},
        {216, {208, 12}, 100}, {216, {7, 12}, kOutside},  {216, {209, 12}, kOutside}, {216, {108, 7}, kOutside},
        {216, {108, 18}, kOutside}, {17, {8, 12}, 0},     {17, {9, 12}, 100},   {17, {7, 12}, kOutside},
        {17, {10, 12}, kOutside},   {17, {8, 7}, kOutside},     {17, {8, 18}, kOutside},    {16, {8, 12}, kNoTrack},
        {16, {7, 12}, kOutside},    {16, {8, 18}, kOutside},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "width " << c.width << " at " << c.at.x << "," << c.at.y);
        MakePanel(c.width);
        // Away from the panel's own start value, so that 0 is a change.
        panel_.SetPos(37);
        Click(c.at);
        const bool inBand = c.percent >= 0;
        EXPECT_EQ(ui::testing::CurrentCursor(), c.percent == kOutside ? ui::Cursor::Arrow : ui::Cursor::Hand);
        EXPECT_EQ(panel_.clicked(), inBand);
        EXPECT_EQ(panel_.position(), inBand ? c.percent : 37);
        EXPECT_EQ(seeks_, inBand ? std::vector<int>{c.percent} : std::vector<int>{});
        ui::DestroyWindow(host_);
        host_ = ui::Window::None;
        seeks_.clear();
        panel_.SetPos(0);
        panel_.SetPos(1);  // clears a clicked mark
        panel_.SetPos(0);
    }
}

TEST_F(PanelTest, ClickOnTheCurrentPercentMarksButCallsNothing) {
    MakePanel(216);
    panel_.SetPos(50);
    Click({108, 12});
    EXPECT_TRUE(panel_.clicked());
    EXPECT_TRUE(seeks_.empty());
}

TEST_F(PanelTest, ClickChecksItsOwnPlaceNotOnlyTheLastMove) {
    MakePanel(216);
    ui::testing::InjectMouseMove(host_, {108, 12});
    PumpMessages();
    // The panel moves under a pointer that stands still; the click lands
    // outside the band.
    ui::SetWindowPos(panel_.window(), ui::Rect::FromSize(0, 10, 216, kPanelHeight), 0);
    ui::testing::InjectClick(host_, {108, 12});
    PumpMessages();
    EXPECT_TRUE(seeks_.empty());
    EXPECT_FALSE(panel_.clicked());
}

TEST_F(PanelTest, AfterAClickTheFirstSmallerUpdateIsSkippedOnce) {
    MakePanel(216);
    Click({108, 12});
    ASSERT_EQ(panel_.position(), 50);
    panel_.SetPos(50);  // equal: nothing, the mark stays
    EXPECT_TRUE(panel_.clicked());
    panel_.SetPos(49);
    EXPECT_EQ(panel_.position(), 50);
    EXPECT_FALSE(panel_.clicked());
    panel_.SetPos(51);
    EXPECT_EQ(panel_.position(), 51);
    panel_.SetPos(49);  // after a backward seek
    EXPECT_EQ(panel_.position(), 49);
}

}  // namespace
}  // namespace pellorintest
