// The native side of hosted controls with a scripted page side and the
// headless ui: which <object>s are hosted (classid spellings, registration,
// scripting safety), a table of bad page messages dropped with a debug
// line, and the frames placed and released with the proxies' boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/debug_output.h"
#include "platform/com/class_registry.h"
#include "platform/web/frame_mailboxes.h"
#include "tests/platform/web/page_controls_fixture.h"
#include "tests/platform/web/scripting_safety_controls.h"

namespace webtest {
namespace {

using namespace platform::web;

// {335C7B84-7665-4172-8E9B-68A34C645345}: the player library's other class, not a control.
constexpr const char* kNotAControl = "clsid:335C7B84-7665-4172-8E9B-68A34C645345";

std::string ClassIdOf(const com::CLSID& clsid) {
    std::string text = com::ToString(clsid);
    return "clsid:" + text.substr(1, text.size() - 2);
}

// The "web: page message dropped" lines among `lines`.
std::vector<std::string> Dropped(const std::vector<std::string>& lines) {
    std::vector<std::string> dropped;
    for (const std::string& line : lines) {
        if (line.find("web: page message dropped") != std::string::npos) dropped.push_back(line);
    }
    return dropped;
}

TEST_F(PageControlsTest, HostsOnlyRegisteredClassesSafeForScripting) {
    com::RegisterInprocServer(com::CLSID{0x335C7B84, 0x7665, 0x4172, {0x8E, 0x9B, 0x68, 0xA3, 0x4C, 0x64, 0x53, 0x45}},
                              KVD_PELLORIN_MODULE);
    const struct {
        std::string classId;
        const char* inertBecause;  // null: hosted
    } cases[] = {
        {kPlayerClassId, nullptr},
        {"CLSID:{bf478ce6-5492-4bd1-8dc7-c4e5b56aa39c}", nullptr},
        {"ClsId:bF478Ce6-5492-4bD1-8dC7-c4E5b56AA39c", nullptr},
        {" \tclsid:{BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}\n", nullptr},
        {ClassIdOf(kSafeControl), nullptr},
        {"BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C", "not hostable"},           // no scheme
        {"clsid:BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}", "not hostable"},    // one brace
        {"clsid:{BF478CE6-5492-4BD1-8DC7-C4E5B56AA39}", "not hostable"},    // a digit short
        {"clsid:00000000-1111-2222-3333-444444444444", "not hostable"},     // not a hostable class
        {ClassIdOf(kUnregisteredControl), "cannot create"},                 // hostable, not registered
        {kNotAControl, "cannot create"},                                    // registered, no IOleObject
        {ClassIdOf(kNoSafetyControl), "not safe for scripting"},           // no IObjectSafety
        {ClassIdOf(kDataOnlyControl), "not safe for scripting"},           // safe for untrusted data only
    };
    size_t hosted = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string proxy = "o" + std::to_string(i);
        platform::DebugCapture debug;
        Create(proxy, cases[i].classId);
        const auto dropped = Dropped(debug.Lines());
        if (!cases[i].inertBecause) {
            ++hosted;
            EXPECT_TRUE(dropped.empty()) << cases[i].classId;
            EXPECT_FALSE(page_.Last("members", proxy).is_null()) << cases[i].classId;
            EXPECT_TRUE(page_.Last("inert", proxy).is_null()) << cases[i].classId;
            continue;
        }
        EXPECT_FALSE(page_.Last("inert", proxy).is_null()) << cases[i].classId;
        EXPECT_TRUE(page_.Last("members", proxy).is_null()) << cases[i].classId;
        ASSERT_EQ(dropped.size(), 1u) << cases[i].classId;
        EXPECT_NE(dropped[0].find(cases[i].inertBecause), std::string::npos) << dropped[0];
    }
    EXPECT_EQ(controls_.Count(), hosted);
    // Inert objects leave no frame behind.
    EXPECT_EQ(frames_.made.size() - std::count_if(frames_.made.begin(), frames_.made.end(),
                                                  [](ui::Window frame) { return !ui::IsWindow(frame); }),
              hosted);

    // What the page gets for the player: its members, events and a first mirror.
    const json members = page_.Last("members", "o0");
    EXPECT_EQ(members["interface"]["methods"]["SeekPos"], json::array({"nTime"}));
    EXPECT_EQ(members["interface"]["properties"]["FileName"], json({{"get", false}, {"put", true}}));
    EXPECT_EQ(members["events"]["PosChange"], json::array({"nTime"}));
    EXPECT_EQ(Mirrored("o0", "ShowProgressBar"), false);
    EXPECT_EQ(Mirrored("o0", "Duration"), 0);
    // The test control's, through the same path.
    EXPECT_EQ(page_.Last("members", "o4")["events"], json({{"Bang", json::array()}, {"Ping", {"n"}}}));

    // A hostable class that is no longer registered stays inert.
    com::UnregisterServer(kPlayer);
    Create("later", kPlayerClassId);
    EXPECT_FALSE(page_.Last("inert", "later").is_null());
}

// Page messages are outside input: each bad one is dropped with one debug
// line that says why, and the control stays as it was.
TEST_F(PageControlsTest, DropsBadMessagesWithADebugLine) {
    Create("p", kPlayerClassId);
    const std::string longText(kMaxPageText + 1, 'a');
    const struct {
        json message;
        const char* reason;
    } bad[] = {
        {{{"kind", "call"}, {"proxy", "q"}, {"member", "Start"}}, "no proxy q"},
        {{{"kind", "put"}, {"proxy", "q"}, {"member", "FileName"}, {"args", {"x"}}}, "no proxy q"},
        {{{"kind", "box"}, {"proxy", "q"}, {"left", 0}, {"top", 0}, {"width", 1}, {"height", 1}, {"visible", true}},
         "no proxy q"},
        {{{"kind", "call"}, {"proxy", "p"}, {"member", "Explode"}}, "no member Explode"},
        {{{"kind", "call"}, {"proxy", "p"}, {"member", "seekpos"}, {"args", {1}}}, "no member seekpos"},
        {{{"kind", "call"}, {"proxy", "p"}, {"member", "SeekPos"}, {"args", json::array()}}, "takes 1 arguments, not 0"},
        {{{"kind", "call"}, {"proxy", "p"}, {"member", "SeekPos"}, {"args", {1, 2}}}, "takes 1 arguments, not 2"},
        {{{"kind", "call"}, {"proxy", "p"}, {"member", "Stop"}, {"args", {1}}}, "takes 0 arguments, not 1"},
        {{{"kind", "put"}, {"proxy", "p"}, {"member", "FileName"}, {"args", {"a", "b"}}}, "a put takes one value"},
        {{{"kind", "put"}, {"proxy", "p"}, {"member", "FileName"}, {"args", json::array()}}, "a put takes one value"},
        {{{"kind", "call"}, {"proxy", "p"}, {"member", "SeekPos"}, {"args", {4294967296.0}}}, "does not convert"},
        {{{"kind", "call"}, {"proxy", "p"}, {"member", "SeekPos"}, {"args", {"abc"}}}, "does not convert"},
        {{{"kind", "put"}, {"proxy", "p"}, {"member", "ShowProgressBar"}, {"args", {"abc"}}}, "does not convert"},
        {{{"kind", "call"}, {"proxy", "p"}, {"member", "Duration"}}, "not a method"},
        {{{"kind", "call"}, {"proxy", "p"}, {"member", "FileName"}, {"args", {"x"}}}, "not a method"},
        {{{"kind", "put"}, {"proxy", "p"}, {"member", "Duration"}, {"args", {5}}}, "cannot be set"},
        {{{"kind", "put"}, {"proxy", "p"}, {"member", "Start"}, {"args", {true}}}, "cannot be set"},
        {{{"kind", "create"}, {"proxy", "p"}, {"classid", kPlayerClassId}}, "proxy exists"},
        {{{"kind", "call"}, {"proxy", "p"}, {"member", "SeekPos"}, {"args", {{1}}}}, "nested too deeply"},
        {{{"kind", "call"}, {"proxy", "p"}, {"member", "SeekPos"}, {"args", {json::object()}}}, "nested too deeply"},
        {{{"kind", "call"}, {"proxy", "p"}, {"member", "SeekPos"}, {"args", 1}}, "args is not a list"},
        {{{"kind", "put"}, {"proxy", "p"}, {"member", "FileName"}, {"args", {longText}}}, "not a value"},
        {{{"kind", "create"}, {"proxy", "r"}, {"classid", longText}}, "bad classid"},
        {{{"kind", "call"}, {"proxy", "p"}, {"member", longText}}, "bad member name"},
        {{{"kind", "call"}, {"proxy", "p"}, {"member", "Seek Pos"}}, "bad member name"},
        {{{"kind", "call"}, {"proxy", std::string(65, 'p')}, {"member", "Stop"}}, "bad proxy name"},
        {{{"kind", "call"}, {"proxy", "p\"<"}, {"member", "Stop"}}, "bad proxy name"},
        {{{"kind", "call"}, {"proxy", 7}, {"member", "Stop"}}, "bad proxy name"},
        {{{"kind", "box"}, {"proxy", "p"}, {"left", 0}, {"top", 0}, {"width", -1}, {"height", 1}, {"visible", true}},
         "bad box"},
        {{{"kind", "box"}, {"proxy", "p"}, {"left", 1e300}, {"top", 0}, {"width", 1}, {"height", 1}, {"visible", true}},
         "bad box"},
        {{{"kind", "box"}, {"proxy", "p"}, {"left", 0}, {"top", 0}, {"width", 1}, {"height", 1}}, "bad box"},
        // A surface of 1e6 x 1e6 pixels would not fit in memory.
        {{{"kind", "box"}, {"proxy", "p"}, {"left", 0}, {"top", 0}, {"width", 1e6}, {"height", 1e6}, {"visible", true}},
         "bad box"},
        {{{"kind", "explode"}, {"proxy", "p"}}, "unknown kind"},
        {{{"kind", "call"}, {"proxy", "p"}, {"member", "Stop"}, {"frame", "short"}}, "bad frame key"},
        {{{"kind", "call"}, {"proxy", "p"}, {"member", "Stop"}, {"frame", std::string(65, 'k')}}, "bad frame key"},
        {{{"kind", "call"}, {"proxy", "p"}, {"member", "Stop"}, {"frame", "0123456789abcdef+"}}, "bad frame key"},
        {{{"kind", "call"}, {"proxy", "p"}, {"member", "Stop"}, {"frame", nullptr}}, "bad frame key"},
        {{{"kind", "box"}, {"proxy", "p"}, {"left", 0}, {"top", 0}, {"width", 1}, {"height", 1}, {"visible", true},
          {"placer", 5}},
         "bad placer key"},
        {"not an object", "not a JSON object"},
        {"[1,2]", "not a JSON object"},
        {std::string("{\"kind\":\"call\"") + std::string(kMaxPageMessage, ' ') + "}", "message too long"},
    };
    for (const auto& c : bad) {
        platform::DebugCapture capture;
        page_.messages.clear();
        if (c.message.is_string()) {
            controls_.HandleMessage(c.message.get<std::string>());
        } else {
            // The page frame's keys unless the case gives its own.
            json message = c.message;
            const json keys = {{"frame", kPageFrame.frame}, {"placer", kPageFrame.placer}};
            for (const auto& [key, value] : keys.items()) {
                if (!message.contains(key)) message[key] = value;
                if (message[key].is_null()) message.erase(key);
            }
            controls_.HandleMessage(message.dump());
        }
        const auto dropped = Dropped(capture.Lines());
        ASSERT_EQ(dropped.size(), 1u) << c.message.dump().substr(0, 200);
        EXPECT_NE(dropped[0].find(c.reason), std::string::npos) << dropped[0].substr(0, 200) << " for " << c.reason;
        // A call that never reached the control changes nothing the page sees.
        for (const json& sent : page_.messages) EXPECT_NE(sent["kind"], "event");
    }
    EXPECT_EQ(controls_.Count(), 1u);
    controls_.PushMirrors();
    EXPECT_EQ(Mirrored("p", "ShowProgressBar"), false);
}

TEST_F(PageControlsTest, BoxesPlaceTheFrameAndReleaseLeavesNoWindow) {
    Create("one", kPlayerClassId);
    Create("two", kPlayerClassId);
    ASSERT_EQ(frames_.made.size(), 2u);
    for (ui::Window frame : frames_.made) EXPECT_FALSE(ui::IsWindowVisible(frame));

    Box("one", 40, 60, 320, 260);
    EXPECT_TRUE(ui::IsWindowVisible(frames_.made[0]));
    EXPECT_EQ(ui::GetWindowRect(frames_.made[0]), ui::Rect::FromSize(40, 60, 320, 260));
    Box("one", 40, -40, 320, 260, false);
    EXPECT_FALSE(ui::IsWindowVisible(frames_.made[0]));

    Send(json{{"kind", "release"}, {"proxy", "one"}});
    EXPECT_EQ(controls_.Count(), 1u);
    EXPECT_FALSE(ui::IsWindow(frames_.made[0]));
    // A released proxy is gone: its messages are dropped, a second release
    // (the page's own, after a load released it here) without a word.
    platform::DebugCapture capture;
    Send(json{{"kind", "release"}, {"proxy", "one"}});
    EXPECT_TRUE(capture.Lines().empty());
    Call("one", "Stop");
    EXPECT_TRUE(capture.Contains("no proxy one"));
    controls_.ReleaseAll();
    EXPECT_EQ(controls_.Count(), 0u);
    EXPECT_FALSE(ui::IsWindow(frames_.made[1]));
}

// Any frame can post page messages: a proxy answers only the frame that
// created it (its key; for boxes, its placer key, which the frames above
// it hold too), and no frame can take the names another frame routes by.
TEST_F(PageControlsTest, AProxyAnswersOnlyItsOwnFrame) {
    const FrameKeys foreign{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"};
    Create("f-top:1", kPlayerClassId);
    Create("f0-frame:1", kPlayerClassId, foreign);
    ASSERT_EQ(controls_.Count(), 2u);
    ASSERT_EQ(frames_.made.size(), 2u);

    platform::DebugCapture debug;
    const size_t sent = page_.messages.size();
    Put("f-top:1", "ShowProgressBar", true, foreign);
    Call("f-top:1", "SeekPos", {1000}, foreign);
    Box("f-top:1", 10, 10, 100, 100, true, foreign);
    Box("f-top:1", 10, 10, 100, 100, true, {kPageFrame.frame, foreign.placer});
    Send(json{{"kind", "release"}, {"proxy", "f-top:1"}}, foreign);
    Create("f-top:2", kPlayerClassId, foreign);
    EXPECT_EQ(Dropped(debug.Lines()),
              (std::vector<std::string>{
                  "web: page message dropped: f-top:1: sent by another frame",
                  "web: page message dropped: f-top:1: sent by another frame",
                  "web: page message dropped: f-top:1: sent by another frame",
                  "web: page message dropped: f-top:1: sent by another frame",
                  "web: page message dropped: f-top:1: sent by another frame",
                  "web: page message dropped: f-top:2: named as another frame's",
              }));
    EXPECT_EQ(page_.messages.size(), sent) << "nothing answered";
    EXPECT_EQ(controls_.Count(), 2u);
    EXPECT_FALSE(ui::IsWindowVisible(frames_.made[0]));

    // Each frame's own messages work; the frame above places with the
    // placer key alone.
    Put("f-top:1", "ShowProgressBar", true);
    EXPECT_EQ(Mirrored("f-top:1", "ShowProgressBar"), true);
    Put("f0-frame:1", "ShowProgressBar", true, foreign);
    EXPECT_EQ(Mirrored("f0-frame:1", "ShowProgressBar"), true);
    Box("f0-frame:1", 10, 10, 100, 100, true, {kPageFrame.frame, foreign.placer});
    EXPECT_TRUE(ui::IsWindowVisible(frames_.made[1]));
}

// Frames come from their watchers: a create under a frame nobody
// registered is dropped unanswered; a registered name is not taken again;
// when a frame goes, its controls are released (whatever its page did) and
// its name is forgotten, while other frames' controls stay; answers go to
// the proxy's own frame.
TEST_F(PageControlsTest, ControlsBelongToRegisteredFramesAndGoWithTheirFrame) {
    registerFrames_ = false;
    const FrameKeys other{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"};
    platform::DebugCapture debug;
    Create("f-a:1", kPlayerClassId);
    EXPECT_EQ(Dropped(debug.Lines()), std::vector<std::string>{"web: page message dropped: f-a:1: no frame f-a"});
    EXPECT_TRUE(page_.messages.empty());

    ASSERT_TRUE(controls_.AddFrame("f-a", kPageFrame.frame));
    EXPECT_FALSE(controls_.AddFrame("f-a", other.frame));
    ASSERT_TRUE(controls_.AddFrame("f-b", other.frame));
    Create("f-a:1", kPlayerClassId);
    Create("f-a:2", kPlayerClassId);
    Create("f-b:1", kPlayerClassId, other);
    ASSERT_EQ(controls_.Count(), 3u);
    for (size_t i = 0; i < page_.messages.size(); ++i) {
        const std::string proxy = page_.messages[i]["proxy"];
        EXPECT_EQ(page_.frames[i], proxy.substr(0, proxy.rfind(':'))) << page_.messages[i].dump();
    }

    controls_.FrameGone("f-a");
    EXPECT_EQ(controls_.Count(), 1u);
    EXPECT_FALSE(controls_.HasFrame("f-a"));
    EXPECT_FALSE(ui::IsWindow(frames_.made[0]));
    EXPECT_FALSE(ui::IsWindow(frames_.made[1]));
    EXPECT_TRUE(ui::IsWindow(frames_.made[2]));
    EXPECT_TRUE(debug.Contains("web: frame f-a went; releasing its 2 controls"));
    Create("f-a:3", kPlayerClassId);
    EXPECT_EQ(controls_.Count(), 1u);
    controls_.FrameGone("f-a");  // twice: nothing more
    Put("f-b:1", "ShowProgressBar", true, other);
    EXPECT_EQ(Mirrored("f-b:1", "ShowProgressBar"), true);
}

// At most kMaxPageFrames frames are registered at a time; one that goes
// makes room for the next.
TEST_F(PageControlsTest, RegisteredFramesAreBounded) {
    for (size_t i = 0; i < kMaxPageFrames; ++i) {
        ASSERT_TRUE(controls_.AddFrame("f-" + std::to_string(i), kPageFrame.frame));
    }
    platform::DebugCapture debug;
    EXPECT_FALSE(controls_.AddFrame("f-new", kPageFrame.frame));
    EXPECT_TRUE(debug.Contains("web: frame f-new hosts nothing: more than 1024 frames on the page"));
    controls_.FrameGone("f-0");
    EXPECT_TRUE(controls_.AddFrame("f-new", kPageFrame.frame));
}

// The page side of a page that never yields: its frame takes no messages,
// while the mirror timer sends each control's mirror every 100 ms. Each
// control keeps one mirror waiting.
TEST_F(PageControlsTest, AFrameThatTakesNoMessagesHoldsOneMirrorPerControl) {
    struct Mailboxes : PageSide {
        void Send(const std::string& frame, const std::string& message) override { boxes.Post(frame, message); }
        void SendMirror(const std::string& frame, const std::string& proxy, const std::string& message) override {
            boxes.Post(frame, message, proxy);
        }
        FrameMailboxes boxes;
    } page;
    PageControls controls(page, frames_, {kSafeControl});
    ASSERT_TRUE(controls.AddFrame("f-hung", kPageFrame.frame));
    for (size_t i = 1; i <= kMaxPageControls; ++i) {
        controls.HandleMessage(json{{"kind", "create"},
                                    {"proxy", "f-hung:" + std::to_string(i)},
                                    {"classid", ClassIdOf(kSafeControl)},
                                    {"frame", kPageFrame.frame},
                                    {"placer", kPageFrame.placer}}
                                   .dump());
    }
    ASSERT_EQ(controls.Count(), kMaxPageControls);
    for (int push = 0; push < 600; ++push) controls.PushMirrors();  // a minute of them
    // Each control's members and one mirror.
    EXPECT_EQ(page.boxes.Queued("f-hung"), 2 * kMaxPageControls);
}

// A page of a thousand objects: the first kMaxPageControls are hosted, the
// rest stay inert with one debug line each; their boxes together cover at
// most kMaxPageControlArea, a box past it is dropped and the control keeps
// its last one.
TEST_F(PageControlsTest, APageHostsBoundedControlsOverABoundedArea) {
    platform::DebugCapture debug;
    for (int i = 1; i <= 1000; ++i) Create("f-x:" + std::to_string(i), kPlayerClassId);
    EXPECT_EQ(controls_.Count(), kMaxPageControls);
    for (size_t i = 1; i <= 1000; ++i) {
        const std::string proxy = "f-x:" + std::to_string(i);
        EXPECT_EQ(page_.Last("members", proxy).is_null(), i > kMaxPageControls) << proxy;
        EXPECT_EQ(page_.Last("inert", proxy).is_null(), i <= kMaxPageControls) << proxy;
    }
    EXPECT_EQ(Dropped(debug.Lines()).size(), 1000 - kMaxPageControls);
    EXPECT_TRUE(debug.Contains("web: page message dropped: f-x:33: more than 32 controls on the page"));

    // Two boxes of half the area each fill it.
    constexpr int kWidth = 3840, kHeight = 2160;
    static_assert(2 * kWidth * kHeight == kMaxPageControlArea);
    Box("f-x:1", 0, 0, kWidth, kHeight);
    Box("f-x:2", 0, 0, kWidth, kHeight, false);
    EXPECT_EQ(ui::GetWindowRect(frames_.made[1]), ui::Rect::FromSize(0, 0, kWidth, kHeight));
    platform::DebugCapture areas;
    Box("f-x:3", 0, 0, 1, 1);
    Box("f-x:2", 0, 0, kWidth, kHeight + 1);
    EXPECT_EQ(Dropped(areas.Lines()),
              (std::vector<std::string>{
                  "web: page message dropped: f-x:3: the page's controls would cover more than 16588800 pixels",
                  "web: page message dropped: f-x:2: the page's controls would cover more than 16588800 pixels",
              }));
    EXPECT_EQ(ui::GetWindowRect(frames_.made[1]), ui::Rect::FromSize(0, 0, kWidth, kHeight));
    // A released control's area is free again, and so is its place.
    Send(json{{"kind", "release"}, {"proxy", "f-x:1"}});
    Box("f-x:3", 0, 0, 1, 1);
    Create("f-x:1001", kPlayerClassId);
    EXPECT_EQ(controls_.Count(), kMaxPageControls);
    EXPECT_FALSE(page_.Last("members", "f-x:1001").is_null());
}

}  // namespace
}  // namespace webtest
