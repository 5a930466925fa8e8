// Frames of a page and the controls they host, in WebKitGTK with the real
// player control: the control's answers reach the frame that made it, by
// the frame's own name, and no other frame, also after an earlier sibling
// frame is gone; a frame's controls are released when its document goes
// or the frame is removed, whatever the frame's scripts did, so the page
// can host others in their place.
#include "tests/platform/web/webkit_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/debug_output.h"
#include "tests/common/solid_recording.h"

namespace webtest {
namespace {

using platform::forms::Rgb;

constexpr Rgb kPageColour{250, 250, 210};

bool Near(Rgb a, Rgb b) {
    return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue) < 40;
}

constexpr const char* kPlayerObject = "<object class='o' classid='clsid:BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C'"
                                      " style='display:inline-block;width:4px;height:4px'></object>";

class WebKitFrameControls : public WebKitBrowserTest {
protected:
    // A 320 x 240 recording, 10 s long.
    std::string Recording() {
        const std::string path = (temp_ / "lesson.kvd").string();
        testfiles::WriteFile(path, testfiles::SolidRecording(320, 240, {{0, 200, 30, 30}, {10000, 30, 30, 200}}));
        return path;
    }
};

// The player's frame was the second of three when its document started;
// the first is then removed, so the third holds the index the player's
// frame had. The player still gets its answers, and the third frame sees
// none of them.
TEST_F(WebKitFrameControls, AFramesAnswersReachItByItsNameAfterAnEarlierSiblingFrameIsRemoved) {
    const std::string frame = "style='float:left;width:200px;height:150px;border:0'";
    const std::string page = Page(
        "index.htm",
        "<html><body style='margin:0;background:rgb(250,250,210)'>"
        "<iframe id='first' src='empty.htm' " + frame + "></iframe><iframe src='player.htm' " + frame +
            "></iframe><iframe src='spy.htm' " + frame + "></iframe>"
        "<script>window.addEventListener('message', function (e) {"
        "  if (e.data === 'player started') {"
        "    document.getElementById('first').remove();"
        "    e.source.postMessage('go', '*');"
        "  } else if (e.data === 'player done') {"
        "    frames[1].postMessage('count', '*');"
        "  }"
        "});</script></body></html>");
    Page("empty.htm", "<html><body></body></html>");
    Page("player.htm",
         "<html><body style='margin:0;background:rgb(250,250,210)'>"
         "<object id='Player' classid='clsid:BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C'"
         " style='position:absolute;left:0;top:0;width:40px;height:40px'></object><script>"
         "window.addEventListener('message', function (e) {"
         "  if (e.data !== 'go') return;"
         "  Player.FileName = '" + Recording() + "';"
         "  var wait = setInterval(function () {"
         "    if (!(Player.Duration > 0)) return;"
         "    clearInterval(wait);"
         "    alert('player ' + Player.Duration);"
         "    parent.postMessage('player done', '*');"
         "  }, 10);"
         "});"
         "window.onload = function () { parent.postMessage('player started', '*'); };"
         "</script></body></html>");
    Page("spy.htm",
         "<html><body><script>var told = false;"
         "window.addEventListener('message', function (e) {"
         "  if (e.data === 'count') alert('spy saw nothing');"
         "  else if (!told) alert('spy saw ' + JSON.stringify(e.data).slice(0, 40));"
         "  told = true;"
         "});</script></body></html>");
    wb_->Navigate(page);
    ASSERT_TRUE(RunGlibUntil([&] {
        return requests_.size() >= 2 ||
               std::any_of(requests_.begin(), requests_.end(),
                           [](const std::string& request) { return request.starts_with("48 spy saw {"); });
    })) << testing::PrintToString(requests_);
    EXPECT_EQ(requests_, (std::vector<std::string>{"48 player 10000", "48 spy saw nothing"}));
    // The player's frame moved into the first one's place, and its control
    // with it: its boxes are still taken from it.
    EXPECT_TRUE(RunGlibUntil([] { return !Near(PixelAt(20, 20), kPageColour) && Near(PixelAt(220, 20), kPageColour); }))
        << Screenshot("player_frame_moved");
}

struct FrameEnd {
    const char* name;
    // Ends the frame `hog` and calls `then` once its document has gone.
    const char* script;
};

class FrameEndTest : public WebKitFrameControls, public testing::WithParamInterface<FrameEnd> {};

// A frame hosts the page's 32 controls, then breaks what a page's own
// script would release them with (the built-ins it would look up, and its
// pagehide listeners). Once the frame has gone, the page hosts a control
// of its own.
TEST_P(FrameEndTest, AFramesControlsAreReleasedWhenItGoesWhateverItsScriptsDid) {
    std::string objects;
    for (int i = 0; i < 32; ++i) objects += kPlayerObject;
    const std::string page = Page(
        "index.htm",
        "<html><body><iframe id='hog' src='hog.htm'></iframe><script>"
        "function then() {"
        "  document.body.insertAdjacentHTML('beforeend', \"" + std::string(kPlayerObject) + "\");"
        "  var wait = setInterval(function () {"
        "    if (document.getElementsByClassName('o')[0].Duration === undefined) return;"
        "    clearInterval(wait);"
        "    alert('own hosted');"
        "  }, 10);"
        "}"
        "window.addEventListener('message', function (e) {"
        "  if (e.data !== 'hog ready') return;"
        "  var hog = document.getElementById('hog');" +
            GetParam().script +
            "});</script></body></html>");
    Page("empty.htm", "<html><body></body></html>");
    Page("hog.htm",
         "<html><body>" + objects +
             "<script>"
             "var objects = document.getElementsByClassName('o');"
             "var wait = setInterval(function () {"
             "  for (var i = 0; i < objects.length; ++i) if (objects[i].Duration === undefined) return;"
             "  clearInterval(wait);"
             "  Array.prototype.forEach = function () {};"
             "  Array.prototype.map = function () { return []; };"
             "  Object.keys = function () { return []; };"
             "  JSON.stringify = function () { return '{}'; };"
             "  window.addEventListener('pagehide', function (e) { e.stopImmediatePropagation(); }, true);"
             "  window.addEventListener('unload', function (e) { e.stopImmediatePropagation(); }, true);"
             "  parent.postMessage('hog ready', '*');"
             "}, 10);"
             "</script></body></html>");
    platform::DebugCapture debug;
    wb_->Navigate(page);
    ASSERT_TRUE(RunGlibUntil([&] { return !requests_.empty(); })) << debug.Contains("more than 32 controls");
    EXPECT_EQ(requests_, std::vector<std::string>{"48 own hosted"});
    EXPECT_FALSE(debug.Contains("more than 32 controls"));
}

INSTANTIATE_TEST_SUITE_P(
    Ends, FrameEndTest,
    testing::Values(FrameEnd{"removed", "hog.remove(); then();"},
                    FrameEnd{"navigated", "hog.onload = then; hog.src = 'empty.htm';"}),
    [](const testing::TestParamInfo<FrameEnd>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace webtest
