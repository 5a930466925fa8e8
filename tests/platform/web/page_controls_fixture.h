#pragma once
// What the tests of hosted controls share: a page side that keeps every
// message the native side sends, frames of the headless ui that the test
// can look at, and a fixture with the player control's library (and the
// scripting-safety test library) registered in a temporary registry and a
// PageControls driven by page messages.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/com/guid.h"
#include "platform/web/page_controls.h"
#include "platform/web/top_level_frames.h"
#include "tests/support/temp_dir.h"

namespace webtest {

namespace com = platform::com;
namespace ui = platform::ui;
using nlohmann::json;

// {BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}
inline constexpr com::CLSID kPlayer{0xBF478CE6, 0x5492, 0x4BD1, {0x8D, 0xC7, 0xC4, 0xE5, 0xB5, 0x6A, 0xA3, 0x9C}};
inline constexpr const char* kPlayerClassId = "clsid:BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C";

// The page side: every message the native side sends, parsed, in order,
// and the frame each was for.
class ScriptedPage : public platform::web::PageSide {
public:
    void Send(const std::string& frame, const std::string& message) override {
        messages.push_back(json::parse(message));
        frames.push_back(frame);
    }
    void SendMirror(const std::string& frame, const std::string&, const std::string& message) override {
        Send(frame, message);
    }
    // The last message of `kind` for `proxy` (null when none).
    json Last(const std::string& kind, const std::string& proxy) const;
    // "kind" of each message since the last TakeKinds (with the event's
    // name: "event SeekPosOver").
    std::vector<std::string> TakeKinds();

    std::vector<json> messages;
    std::vector<std::string> frames;

private:
    size_t taken_ = 0;
};

// Frames as the headless ui makes them, remembered for the checks.
class RecordedFrames : public platform::web::TopLevelFrames {
public:
    ui::Window Create(const platform::web::PageBox& box) override {
        const ui::Window frame = TopLevelFrames::Create(box);
        made.push_back(frame);
        return frame;
    }
    std::vector<ui::Window> made;
};

// A frame's keys, as its page side sends them (page_message.h).
struct FrameKeys {
    std::string frame;
    std::string placer;
};
inline const FrameKeys kPageFrame{"0123456789abcdef0123456789abcdef", "fedcba9876543210fedcba9876543210"};

class PageControlsTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A message of the page's frame `from`: its frame key added, and its
    // placer key to a create or a box. A create registers its proxy's frame
    // with `from`'s key first, as the frame's watcher would have, unless
    // registerFrames_ is cleared or the frame is registered.
    void Send(json message, const FrameKeys& from = kPageFrame);
    // The page's messages.
    void Create(const std::string& proxy, const std::string& classId, const FrameKeys& from = kPageFrame);
    void Call(const std::string& proxy, const std::string& member, const json& args = json::array(),
              const FrameKeys& from = kPageFrame);
    void Put(const std::string& proxy, const std::string& member, const json& value, const FrameKeys& from = kPageFrame);
    void Box(const std::string& proxy, int left, int top, int width, int height, bool visible = true,
             const FrameKeys& from = kPageFrame);
    // The value of `name` in the last mirror of `proxy` (null when none).
    json Mirrored(const std::string& proxy, const std::string& name) const;

    testsupport::TempDir root_;
    bool registerFrames_ = true;
    ScriptedPage page_;
    RecordedFrames frames_;
    platform::web::PageControls controls_{page_, frames_, HostableClasses()};

private:
    static std::vector<com::CLSID> HostableClasses();
};

}  // namespace webtest
