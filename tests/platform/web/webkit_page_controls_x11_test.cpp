// The page side of hosted controls in WebKitGTK with the real player
// control: an <object> of the player's class becomes its proxy before the
// page's next script runs, other <object>s stay; calls and puts reach the
// control in order, gets answer from the mirror, an event reaches every
// handler form once and in order; the control shows in the proxy's box,
// also inside a frame, follows it when the page scrolls, hides when it
// leaves the view, and is gone when the page is left.
#include "tests/platform/web/webkit_fixture.h"

#include <string>
#include <vector>

#include "tests/common/solid_recording.h"

namespace webtest {
namespace {

using platform::forms::Rgb;

constexpr Rgb kPageColour{250, 250, 210};
constexpr Rgb kBlack{0, 0, 0};

bool Near(Rgb a, Rgb b) {
    return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue) < 40;
}

class WebKitPageControls : public WebKitBrowserTest {
protected:
    // A 320 x 240 recording: red for 5 s, then blue; 10 s long.
    std::string Recording() {
        const std::string path = (temp_ / "lesson.kvd").string();
        testfiles::WriteFile(path, testfiles::SolidRecording(320, 240,
                                                             {{0, 200, 30, 30}, {5000, 30, 30, 200},
                                                              {10000, 30, 30, 200}}));
        return path;
    }
};

TEST_F(WebKitPageControls, TheProxyIsScriptedInOrderAndAnEventReachesEachHandlerFormOnceInOrder) {
    const std::string page = Page(
        "index.htm",
        "<html><body style='margin:0;background:rgb(250,250,210)'>"
        "<object id='Player' classid='CLSID:{bf478ce6-5492-4bd1-8dc7-c4e5b56aa39c}'"
        " style='position:absolute;left:40px;top:60px;width:320px;height:260px'></object>"
        "<object id='Other' classid='clsid:00000000-0000-0000-0000-000000000001' width='10' height='10'></object>"
        "<script for='Player' event='SeekPosOver()'>alert('for ' + this.id);</script>"
        "<script>"
        "alert('early ' + typeof Player.SeekPos + ' ' + Player.tagName + ' ' + Other.tagName);"
        "Player.attachEvent('SeekPosOver', function () { alert('attached'); });"
        "var detached = function () { alert('detached'); };"
        "Player.attachEvent('SeekPosOver', detached); Player.detachEvent('SeekPosOver', detached);"
        "Player.onSeekPosOver = function () { alert('property'); };"
        "Player.addEventListener('SeekPosOver', function (e) { alert('listener ' + e.detail.length); });"
        "Player.ShowProgressBar = true;"
        "Player.FileName = '" + Recording() + "';"
        "alert('before the mirror ' + Player.Duration);"
        "Player.Start();"
        "var wait = setInterval(function () {"
        "  if (!(Player.Duration > 0)) return;"
        "  clearInterval(wait);"
        "  alert('duration ' + Player.Duration + ' bar ' + Player.ShowProgressBar);"
        "  Player.SeekPos(6000);"
        "}, 10);"
        "</script></body></html>");
    wb_->Navigate(page);
    ASSERT_TRUE(RunUntil([&] { return requests_.size() >= 7; })) << testing::PrintToString(requests_);
    EXPECT_EQ(requests_, (std::vector<std::string>{"48 early function DIV OBJECT", "48 before the mirror undefined",
                                                   "48 duration 10000 bar true", "48 for Player", "48 attached",
                                                   "48 property", "48 listener 0"}));
    // Played and sought past 5 s: blue in the box above the bar.
    EXPECT_TRUE(RunUntil([] { return Near(PixelAt(200, 150), Rgb{30, 30, 200}); })) << "no picture in the box";
    EXPECT_TRUE(Near(PixelAt(39, 150), kPageColour));
    EXPECT_TRUE(Near(PixelAt(361, 150), kPageColour));
}

TEST_F(WebKitPageControls, TheControlFollowsItsBoxInAFrameAndOnScrollingAndGoesWithThePage) {
    const std::string page = Page(
        "index.htm",
        "<html><body style='margin:0;height:3000px;background:rgb(250,250,210)'>"
        "<object id='Player' classid='clsid:BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C'"
        " style='position:absolute;left:40px;top:200px;width:100px;height:100px'></object>"
        "<iframe src='frame.htm' style='position:absolute;left:300px;top:100px;width:300px;height:200px;"
        "border:5px solid rgb(250,250,210)'></iframe></body></html>");
    Page("frame.htm",
         "<html><body style='margin:0;background:rgb(250,250,210)'>"
         "<object classid='clsid:BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C'"
         " style='position:absolute;left:20px;top:30px;width:60px;height:50px'></object>"
         "</body></html>");
    Page("next.htm", "<html><body style='margin:0;background:rgb(250,250,210)'></body></html>");
    wb_->Navigate(page);
    ASSERT_TRUE(RunUntil([&] { return navigations_.size() == 1; }));
    ASSERT_TRUE(RunUntil([] { return Near(PixelAt(700, 500), kPageColour); })) << "the page is not shown";
    // Black: the control without a recording.
    ASSERT_TRUE(RunUntil([] { return PixelAt(90, 250) == kBlack; })) << "the page's control is not shown";
    Screenshot("controls_in_frames");
    EXPECT_TRUE(Near(PixelAt(39, 250), kPageColour));
    EXPECT_TRUE(Near(PixelAt(141, 250), kPageColour));
    // The frame's: its offset, border and the object's place in it.
    ASSERT_TRUE(RunUntil([] { return PixelAt(305 + 20 + 30, 105 + 30 + 25) == kBlack; }))
        << "the frame's control is not shown";
    EXPECT_TRUE(Near(PixelAt(305 + 19, 105 + 30 + 25), kPageColour));
    EXPECT_TRUE(Near(PixelAt(305 + 20 + 30, 105 + 29), kPageColour));

    // Scrolled 100 pixels: both boxes 100 pixels higher.
    wb_->Navigate("javascript:window.scrollTo(0, 100)");
    ASSERT_TRUE(RunUntil([] { return PixelAt(90, 150) == kBlack && Near(PixelAt(90, 250), kPageColour); }))
        << "the control did not follow its box";
    EXPECT_TRUE(RunUntil([] { return PixelAt(355, 60) == kBlack; })) << "the frame's control did not follow";
    // Scrolled out of the view: hidden, nothing left over the page.
    wb_->Navigate("javascript:window.scrollTo(0, 1000)");
    EXPECT_TRUE(RunUntil([] { return Near(PixelAt(90, 0), kPageColour) && Near(PixelAt(355, 0), kPageColour); }));

    // Back in the view, then the page is left: the controls go with it.
    wb_->Navigate("javascript:window.scrollTo(0, 0)");
    ASSERT_TRUE(RunUntil([] { return PixelAt(90, 250) == kBlack && PixelAt(355, 160) == kBlack; }));
    wb_->Navigate((temp_ / "next.htm").string());
    ASSERT_TRUE(RunUntil([&] { return navigations_.size() == 2; }));
    EXPECT_TRUE(RunUntil([] { return Near(PixelAt(90, 250), kPageColour) && Near(PixelAt(355, 160), kPageColour); }));
}

}  // namespace
}  // namespace webtest
