// The native side of hosted controls with a scripted page side, the
// headless ui and the real player control (libpellorin.so registered in a
// temporary registry): which <object>s are hosted, calls and puts reaching
// the control with their conversions, the mirror, release, and a table of
// bad messages dropped with a debug line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/debug_output.h"
#include "platform/com/class_registry.h"
#include "platform/com/registry.h"
#include "platform/web/page_controls.h"
#include "platform/web/top_level_frames.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace platform::web;
using nlohmann::json;
namespace com = platform::com;
namespace ui = platform::ui;

// {BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}
constexpr com::CLSID kPlayer{0xBF478CE6, 0x5492, 0x4BD1, {0x8D, 0xC7, 0xC4, 0xE5, 0xB5, 0x6A, 0xA3, 0x9C}};
// {335C7B84-7665-4172-8E9B-68A34C645345}: registered, not safe for scripting.
constexpr com::CLSID kDummy{0x335C7B84, 0x7665, 0x4172, {0x8E, 0x9B, 0x68, 0xA3, 0x4C, 0x64, 0x53, 0x45}};
constexpr const char* kPlayerClassId = "clsid:BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C";

// The page side: every message the native side sends, parsed.
class ScriptedPage : public PageSide {
public:
    void Send(const std::string& message) override { messages.push_back(json::parse(message)); }
    // The last message of `kind` for `proxy` (null when none).
    json Last(const std::string& kind, const std::string& proxy) const {
        for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
            if ((*it)["kind"] == kind && (*it)["proxy"] == proxy) return *it;
        }
        return nullptr;
    }
    std::vector<json> messages;
};

// Frames as the headless ui makes them, remembered for the checks.
class RecordedFrames : public TopLevelFrames {
public:
    ui::Window Create(const PageBox& box) override {
        const ui::Window frame = TopLevelFrames::Create(box);
        made.push_back(frame);
        return frame;
    }
    std::vector<ui::Window> made;
};

std::string Message(const json& message) { return message.dump(); }

class PageControlsTest : public testing::Test {
protected:
    void SetUp() override {
        ::setenv(com::kRegistryVariable, root_.path().c_str(), 1);
        ASSERT_EQ(com::RegisterInprocServer(kPlayer, KVD_PELLORIN_MODULE), com::S_OK);
        ASSERT_EQ(com::RegisterInprocServer(kDummy, KVD_PELLORIN_MODULE), com::S_OK);
    }
    void TearDown() override {
        controls_.ReleaseAll();
        ::unsetenv(com::kRegistryVariable);
    }

    void Create(const std::string& proxy, const std::string& classId) {
        controls_.HandleMessage(Message({{"kind", "create"}, {"proxy", proxy}, {"classid", classId}}));
    }
    void Call(const std::string& proxy, const std::string& member, const json& args) {
        controls_.HandleMessage(Message({{"kind", "call"}, {"proxy", proxy}, {"member", member}, {"args", args}}));
    }
    void Put(const std::string& proxy, const std::string& member, const json& value) {
        controls_.HandleMessage(
            Message({{"kind", "put"}, {"proxy", proxy}, {"member", member}, {"args", json::array({value})}}));
    }
    json Mirrored(const std::string& proxy, const std::string& name) const {
        const json mirror = page_.Last("mirror", proxy);
        return mirror.is_null() ? json() : mirror["values"].value(name, json());
    }

    testsupport::TempDir root_;
    ScriptedPage page_;
    RecordedFrames frames_;
    PageControls controls_{page_, frames_, {kPlayer, kDummy}};
};

TEST_F(PageControlsTest, HostsOnlyRegisteredSafeHostableClasses) {
    Create("a", kPlayerClassId);
    Create("b", "CLSID:{bf478ce6-5492-4bd1-8dc7-c4e5b56aa39c}");
    Create("c", "clsid:335C7B84-7665-4172-8E9B-68A34C645345");  // not a control (no IOleObject)
    Create("d", "clsid:00000000-1111-2222-3333-444444444444");  // not hostable
    Create("e", "clsid:nonsense");
    EXPECT_EQ(controls_.Count(), 2u);
    for (const char* proxy : {"a", "b"}) {
        json members = page_.Last("members", proxy);
        ASSERT_FALSE(members.is_null()) << proxy;
        EXPECT_EQ(members["interface"]["methods"]["SeekPos"], json::array({"nTime"}));
        EXPECT_EQ(members["interface"]["properties"]["FileName"], json({{"get", false}, {"put", true}}));
        EXPECT_TRUE(members["events"].contains("PosChange"));
        EXPECT_EQ(Mirrored(proxy, "ShowProgressBar"), false);
    }
    for (const char* proxy : {"c", "d", "e"}) EXPECT_FALSE(page_.Last("inert", proxy).is_null()) << proxy;

    // A hostable class that is no longer registered stays inert.
    com::UnregisterServer(kPlayer);
    Create("f", kPlayerClassId);
    EXPECT_FALSE(page_.Last("inert", "f").is_null());
}

TEST_F(PageControlsTest, CallsPutsAndConversionsReachTheControl) {
    Create("p", kPlayerClassId);
    platform::DebugCapture debug;
    Put("p", "ShowProgressBar", true);
    EXPECT_EQ(Mirrored("p", "ShowProgressBar"), true);
    Put("p", "ShowProgressBar", 0);
    EXPECT_EQ(Mirrored("p", "ShowProgressBar"), false);
    Put("p", "ShowProgressBar", -1);
    EXPECT_EQ(Mirrored("p", "ShowProgressBar"), true);
    Put("p", "CurrentPosition", 1.5);  // rounded half to even: 2, clamped by the empty engine
    Call("p", "SeekPos", json::array({0}));
    EXPECT_FALSE(debug.Contains("page message dropped"));

    const struct {
        json message;
        const char* reason;
    } bad[] = {
        {{{"kind", "call"}, {"proxy", "p"}, {"member", "SeekPos"}, {"args", {4294967296.0}}}, "does not convert"},
        {{{"kind", "call"}, {"proxy", "p"}, {"member", "SeekPos"}, {"args", {"abc"}}}, "does not convert"},
        {{{"kind", "call"}, {"proxy", "p"}, {"member", "SeekPos"}, {"args", json::array()}}, "takes 1 arguments"},
        {{{"kind", "call"}, {"proxy", "p"}, {"member", "SeekPos"}, {"args", {1, 2}}}, "takes 1 arguments"},
        {{{"kind", "call"}, {"proxy", "p"}, {"member", "Duration"}}, "not a method"},
        {{{"kind", "put"}, {"proxy", "p"}, {"member", "Duration"}, {"args", {5}}}, "cannot be set"},
        {{{"kind", "call"}, {"proxy", "p"}, {"member", "Explode"}}, "no member"},
        {{{"kind", "call"}, {"proxy", "q"}, {"member", "Start"}}, "no proxy"},
        {{{"kind", "create"}, {"proxy", "p"}, {"classid", kPlayerClassId}}, "proxy exists"},
        {{{"kind", "call"}, {"proxy", "p"}, {"member", "Start"}, {"args", {{1}}}}, "nested too deeply"},
        {{{"kind", "call"}, {"proxy", "p"}, {"member", "SeekPos"}, {"args", {std::string(kMaxPageText + 1, 'a')}}}, "not a value"},
        {"not an object", "not a JSON object"},
    };
    for (const auto& c : bad) {
        platform::DebugCapture capture;
        controls_.HandleMessage(c.message.is_string() ? c.message.get<std::string>() : Message(c.message));
        std::vector<std::string> dropped;
        for (const std::string& line : capture.Lines()) {
            if (line.find("web: page message dropped") != std::string::npos) dropped.push_back(line);
        }
        ASSERT_EQ(dropped.size(), 1u) << c.message;
        EXPECT_NE(dropped[0].find(c.reason), std::string::npos) << dropped[0] << " for " << c.reason;
    }
    EXPECT_EQ(controls_.Count(), 1u);
}

TEST_F(PageControlsTest, BoxesPlaceTheFrameAndReleaseLeavesNoWindow) {
    Create("one", kPlayerClassId);
    Create("two", kPlayerClassId);
    ASSERT_EQ(frames_.made.size(), 2u);
    for (ui::Window frame : frames_.made) EXPECT_FALSE(ui::IsWindowVisible(frame));

    controls_.HandleMessage(
        Message({{"kind", "box"}, {"proxy", "one"}, {"left", 40}, {"top", 60}, {"width", 320}, {"height", 260},
                 {"visible", true}}));
    EXPECT_TRUE(ui::IsWindowVisible(frames_.made[0]));
    EXPECT_EQ(ui::GetWindowRect(frames_.made[0]), ui::Rect::FromSize(40, 60, 320, 260));
    controls_.HandleMessage(
        Message({{"kind", "box"}, {"proxy", "one"}, {"left", 40}, {"top", -40}, {"width", 320}, {"height", 260},
                 {"visible", false}}));
    EXPECT_FALSE(ui::IsWindowVisible(frames_.made[0]));

    controls_.HandleMessage(Message({{"kind", "release"}, {"proxy", "one"}}));
    EXPECT_EQ(controls_.Count(), 1u);
    EXPECT_FALSE(ui::IsWindow(frames_.made[0]));
    controls_.ReleaseAll();
    EXPECT_EQ(controls_.Count(), 0u);
    EXPECT_FALSE(ui::IsWindow(frames_.made[1]));
}

}  // namespace
