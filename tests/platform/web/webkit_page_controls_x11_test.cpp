// The page side of hosted controls in WebKitGTK with the real player
// control: an <object> of the player's class becomes its proxy before the
// page's next script runs, other <object>s stay; calls and puts reach the
// control in order, gets answer from the mirror, an event reaches every
// handler form once and in order; the control shows in the proxy's box,
// also inside a frame, follows it when the page scrolls, hides when it
// leaves the view or is hidden, and is gone when its frame's page or the
// page is left. Handlers in another script language do not run.
#include "tests/platform/web/webkit_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/base/debug_output.h"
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

// This process's resident memory in MiB.
long ResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10) / 1024;
    }
    return -1;
}

// A frame may know the name of the top page's proxy (here the test tells
// it, from the debug output): its messages for that proxy are dropped, its
// own proxy works.
TEST_F(WebKitPageControls, AFramesMessagesForTheTopPagesProxyAreDroppedAndItsOwnWork) {
    const std::string page = Page(
        "index.htm",
        "<html><body style='margin:0'>"
        "<object id='Player' classid='clsid:BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C'"
        " style='position:absolute;left:40px;top:60px;width:100px;height:100px'></object>"
        "<iframe src='frame.htm' style='position:absolute;left:300px;top:60px'></iframe>"
        "<script>window.addEventListener('message', function (e) {"
        "  if (e.data === 'attacked') alert('top ' + Player.ShowProgressBar);"
        "});</script></body></html>");
    Page("frame.htm",
         "<html><body><object id='Own' classid='clsid:BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C'"
         " style='width:50px;height:50px'></object><script>"
         "var attacked = false;"
         "function attack(name) {"
         "  if (attacked) return;"
         "  attacked = true;"
         "  var handler = window.webkit.messageHandlers.kvdControls, key = '0123456789abcdef0123456789abcdef';"
         "  [{kind: 'put', proxy: name, member: 'ShowProgressBar', args: [true]},"
         "   {kind: 'call', proxy: name, member: 'Stop', args: []},"
         "   {kind: 'box', proxy: name, placer: key, left: 0, top: 0, width: 500, height: 500, visible: true},"
         "   {kind: 'release', proxy: name},"
         "   {kind: 'create', proxy: name.replace(/:[0-9]+$/, ':99'), placer: key,"
         "    classid: 'clsid:BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C'}].forEach(function (message) {"
         "    message.frame = key;"
         "    handler.postMessage(JSON.stringify(message));"
         "  });"
         "  Own.ShowProgressBar = true;"
         "  Own.FileName = '" + Recording() + "';"
         "  var wait = setInterval(function () {"
         "    if (!(Own.Duration > 0)) return;"
         "    clearInterval(wait);"
         "    alert('own ' + Own.Duration + ' ' + Own.ShowProgressBar);"
         "    parent.postMessage('attacked', '*');"
         "  }, 10);"
         "}"
         // The test writes name.js once it knows the name.
         "var tries = 0;"
         "var poll = setInterval(function () {"
         "  if (attacked) return clearInterval(poll);"
         "  var script = document.createElement('script');"
         "  script.src = 'name.js?' + ++tries;"
         "  document.head.appendChild(script);"
         "}, 20);"
         "</script></body></html>");
    platform::DebugCapture debug;
    wb_->Navigate(page);
    std::string topProxy;
    ASSERT_TRUE(RunGlibUntil([&] {
        for (const std::string& line : debug.Lines()) {
            if (line.starts_with("web: f-") && line.find(" hosts ") != std::string::npos) {
                topProxy = line.substr(5, line.find(' ', 5) - 5);
            }
        }
        return !topProxy.empty();
    }));
    Page("name.js", "attack('" + topProxy + "');");
    ASSERT_TRUE(RunGlibUntil([&] { return requests_.size() >= 2; })) << testing::PrintToString(requests_);
    EXPECT_EQ(requests_, (std::vector<std::string>{"48 own 10000 true", "48 top false"}));
    const std::vector<std::string> lines = debug.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "web: page message dropped: " + topProxy + ": sent by another frame"),
              4)
        << testing::PrintToString(lines);
    EXPECT_TRUE(debug.Contains(": named as another frame's"));
}

// A page of a thousand objects: the first kMaxPageControls of them are
// hosted and the rest stay inert, so the launcher's resident memory stays
// within kBound of what an object-less page leaves (unbounded, each control
// takes about 4 MiB: 1,000 of them, 4 GiB).
TEST_F(WebKitPageControls, AThousandObjectsHostTheFirstThirtyTwoInBoundedMemory) {
    constexpr long kBoundMiB = 256;
    const auto grid = [](const std::string& element) {
        std::string html = "<html><body style='margin:0'>";
        for (int i = 0; i < 1000; ++i) {
            html += "<" + element + " class='o' classid='clsid:BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C'"
                    " style='display:inline-block;width:8px;height:8px'></" + element + ">";
        }
        return html +
               "<script>"
               "var objects = document.getElementsByClassName('o');"
               "var check = setInterval(function () {"
               "  var hosted = [];"
               "  for (var i = 0; i < objects.length; ++i) if (objects[i].Duration !== undefined) hosted.push(i);"
               "  if (hosted.length < 32 && objects[0].tagName !== 'SPAN') return;"
               "  clearInterval(check);"
               "  alert(hosted.length + ' hosted, from ' + hosted[0] + ' to ' + hosted[hosted.length - 1]);"
               "}, 10);"
               "</script></body></html>";
    };
    wb_->Navigate(Page("plain.htm", grid("span")));
    ASSERT_TRUE(RunGlibUntil([&] { return requests_.size() == 1; }));
    const long plain = ResidentMiB();

    platform::DebugCapture debug;
    wb_->Navigate(Page("objects.htm", grid("object")));
    ASSERT_TRUE(RunGlibUntil([&] {
        const auto lines = debug.Lines();
        return requests_.size() == 2 &&
               std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
                   return line.ends_with(": more than 32 controls on the page");
               }) == 1000 - 32;
    })) << testing::PrintToString(requests_);
    EXPECT_EQ(requests_.back(), "48 32 hosted, from 0 to 31");
    const long objects = ResidentMiB();
    EXPECT_LT(objects, plain + kBoundMiB) << "no objects: " << plain << " MiB";
    std::cout << "resident: " << plain << " MiB without objects, " << objects << " MiB with 1,000\n";
}

TEST_F(WebKitPageControls, TheProxyIsScriptedInOrderAndAnEventReachesEachHandlerFormOnceInOrder) {
    const std::string page = Page(
        "index.htm",
        "<html><body style='margin:0;background:rgb(250,250,210)'>"
        "<object id='Player' classid='CLSID:{bf478ce6-5492-4bd1-8dc7-c4e5b56aa39c}'"
        " style='position:absolute;left:40px;top:60px;width:320px;height:260px'></object>"
        "<object id='Other' classid='clsid:00000000-0000-0000-0000-000000000001' width='10' height='10'></object>"
        "<script for='Player' event='SeekPosOver()'>alert('for ' + this.id);</script>"
        "<script for='Player' event='SeekPosOver()' language='VBScript'>MsgBox \"vb\"</script>"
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
    ASSERT_TRUE(RunGlibUntil([&] { return requests_.size() >= 7; })) << testing::PrintToString(requests_);
    EXPECT_EQ(requests_, (std::vector<std::string>{"48 early function DIV OBJECT", "48 before the mirror undefined",
                                                   "48 duration 10000 bar true", "48 for Player", "48 attached",
                                                   "48 property", "48 listener 0"}));
    // Played and sought past 5 s: blue in the box above the bar.
    EXPECT_TRUE(RunGlibUntil([] {
        return Near(PixelAt(200, 150), Rgb{30, 30, 200}) && Near(PixelAt(39, 150), kPageColour) &&
               Near(PixelAt(360, 150), kPageColour);
    })) << Screenshot("played");
}

TEST_F(WebKitPageControls, TheControlFollowsItsBoxInAFrameAndOnScrollingAndGoesWithThePage) {
    // Each click on the fixed button takes the page one step further.
    const std::string page = Page(
        "index.htm",
        "<html><body style='margin:0;height:3000px;background:rgb(250,250,210)'>"
        "<object id='Player' classid='clsid:BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C'"
        " style='position:absolute;left:40px;top:200px;width:100px;height:100px'></object>"
        "<iframe src='frame.htm' style='position:absolute;left:300px;top:100px;width:300px;height:200px;"
        "border:5px solid rgb(250,250,210)'></iframe>"
        "<button style='position:fixed;left:650px;top:450px;width:100px;height:60px' onclick='steps.shift()()'>"
        "next</button>"
        "<script>var steps = ["
        "  function () { window.scrollTo(0, 100); },"
        "  function () { window.scrollTo(0, 1000); },"
        "  function () { window.scrollTo(0, 0); Player.style.width = '200px'; },"
        "  function () { Player.style.visibility = 'hidden'; },"
        "  function () { Player.style.visibility = 'visible'; },"
        "  function () { frames[0].location.href = 'next.htm'; }];"
        "</script></body></html>");
    Page("frame.htm",
         "<html><body style='margin:0;background:rgb(250,250,210)'>"
         "<object classid='clsid:BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C'"
         " style='position:absolute;left:20px;top:30px;width:60px;height:50px'></object>"
         "</body></html>");
    Page("next.htm", "<html><body style='margin:0;background:rgb(250,250,210)'></body></html>");
    wb_->Navigate(page);
    ASSERT_TRUE(RunGlibUntil([&] { return navigations_.size() == 1; }));
    // Black: a control without a recording. The page's at its box; the
    // frame's at the frame's offset, border and the object's place in it.
    const auto shown = [](int left, int top, int width, int height) {
        return PixelAt(left + width / 2, top + height / 2) == kBlack && PixelAt(left, top) == kBlack &&
               PixelAt(left + width - 1, top + height - 1) == kBlack && Near(PixelAt(left - 1, top), kPageColour) &&
               Near(PixelAt(left, top - 1), kPageColour) && Near(PixelAt(left + width, top), kPageColour) &&
               Near(PixelAt(left, top + height), kPageColour);
    };
    const auto gone = [](int left, int top, int width, int height) {
        return Near(PixelAt(left + width / 2, top + height / 2), kPageColour);
    };
    constexpr int kFrameLeft = 300 + 5 + 20, kFrameTop = 100 + 5 + 30;
    EXPECT_TRUE(RunGlibUntil([&] { return shown(40, 200, 100, 100); })) << Screenshot("page_control");
    EXPECT_TRUE(RunGlibUntil([&] { return shown(kFrameLeft, kFrameTop, 60, 50); })) << Screenshot("frame_control");
    const auto next = [] { Click(700, 480); };

    // Scrolled 100 pixels: both 100 pixels higher.
    next();
    EXPECT_TRUE(RunGlibUntil([&] { return shown(40, 100, 100, 100) && shown(kFrameLeft, kFrameTop - 100, 60, 50); }))
        << Screenshot("scrolled");
    // Out of the view: hidden, nothing left over the page.
    next();
    EXPECT_TRUE(RunGlibUntil([&] { return gone(40, 0, 100, 100) && gone(kFrameLeft, 0, 60, 50); }))
        << Screenshot("out_of_view");
    // Back in the view, resized by the page's style.
    next();
    EXPECT_TRUE(RunGlibUntil([&] { return shown(40, 200, 200, 100) && shown(kFrameLeft, kFrameTop, 60, 50); }))
        << Screenshot("resized");
    // Hidden by the page's style, and shown again.
    next();
    EXPECT_TRUE(RunGlibUntil([&] { return gone(40, 200, 200, 100); })) << Screenshot("hidden");
    next();
    EXPECT_TRUE(RunGlibUntil([&] { return shown(40, 200, 200, 100); })) << Screenshot("shown_again");

    // The frame's page is left: its control goes, the page's stays.
    next();
    EXPECT_TRUE(RunGlibUntil([&] { return gone(kFrameLeft, kFrameTop, 60, 50) && shown(40, 200, 200, 100); }))
        << Screenshot("frame_left");
    // The page is left: its control goes with it.
    wb_->Navigate((temp_ / "next.htm").string());
    ASSERT_TRUE(RunGlibUntil([&] { return navigations_.size() == 2; }));
    EXPECT_TRUE(RunGlibUntil([&] { return gone(40, 200, 200, 100); })) << Screenshot("page_left");
}

}  // namespace
}  // namespace webtest
