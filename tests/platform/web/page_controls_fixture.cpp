/*
 * Implements the shared fixture. ScriptedPage keeps each message the native side sends, and Last
 * and TakeKinds read them back. SetUp points the COM registry variable at a temporary root and
 * registers the player and safety-control libraries. The helpers build page messages (create,
 * call, put, box), add the sender's frame keys and hand them to PageControls as JSON text.
 * Mirrored reads one value from a proxy's latest mirror.
 */
#include "tests/platform/web/page_controls_fixture.h"

#include <cstdlib>

#include "platform/com/class_registry.h"
#include "platform/com/registry.h"
#include "platform/web/page_message.h"
#include "tests/platform/web/scripting_safety_controls.h"

namespace webtest {

// Searches from the newest message; comparing with JSON values means a message without "proxy"
// never matches, and null is returned when none does.
json ScriptedPage::Last(const std::string& kind, const std::string& proxy) const {
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        if ((*it)["kind"] == kind && (*it)["proxy"] == proxy) return *it;
    }
    return nullptr;
}

// taken_ persists across calls, so each call gives only the messages that arrived since the last
// one.
std::vector<std::string> ScriptedPage::TakeKinds() {
    std::vector<std::string> kinds;
    for (; taken_ < messages.size(); ++taken_) {
        const json& message = messages[taken_];
        std::string kind = message["kind"];
        if (kind == "event") kind += " " + message["name"].get<std::string>();
        kinds.push_back(kind);
    }
    return kinds;
}

std::vector<com::CLSID> PageControlsTest::HostableClasses() {
    // The player library's other class is hostable too, to show that a
    // class that is not a control stays inert.
    return {kPlayer,
            kSafeControl,
            kNoSafetyControl,
            kDataOnlyControl,
            kUnregisteredControl,
            {0x335C7B84, 0x7665, 0x4172, {0x8E, 0x9B, 0x68, 0xA3, 0x4C, 0x64, 0x53, 0x45}}};
}

void PageControlsTest::SetUp() {
    ::setenv(com::kRegistryVariable, root_.path().c_str(), 1);
    ASSERT_EQ(com::RegisterInprocServer(kPlayer, KVD_PELLORIN_MODULE), com::S_OK);
    // The three safety classes share one module; kUnregisteredControl is hostable but deliberately
    // left unregistered.
    for (const com::CLSID& clsid : {kSafeControl, kNoSafetyControl, kDataOnlyControl}) {
        ASSERT_EQ(com::RegisterInprocServer(clsid, KVD_SAFETY_CONTROLS_MODULE), com::S_OK);
    }
}

void PageControlsTest::TearDown() {
    // The controls are released while the registry variable still points at the temporary root.
    controls_.ReleaseAll();
    ::unsetenv(com::kRegistryVariable);
}

void PageControlsTest::Send(json message, const FrameKeys& from) {
    // A create's proxy names its frame (FrameName); that frame is registered with the sender's
    // frame key once, and a later create keeps the first key.
    if (registerFrames_ && message["kind"] == "create" && message["proxy"].is_string()) {
        const std::string frame = platform::web::FrameName(message["proxy"]);
        if (!controls_.HasFrame(frame)) controls_.AddFrame(frame, from.frame);
    }
    // Every message carries the frame key; only create and box, the messages that place a window,
    // carry the placer key.
    message["frame"] = from.frame;
    if (message["kind"] == "create" || message["kind"] == "box") message["placer"] = from.placer;
    // dump() turns the message into text, the form a page sends it in.
    controls_.HandleMessage(message.dump());
}

void PageControlsTest::Create(const std::string& proxy, const std::string& classId, const FrameKeys& from) {
    Send(json{{"kind", "create"}, {"proxy", proxy}, {"classid", classId}}, from);
}

void PageControlsTest::Call(const std::string& proxy, const std::string& member, const json& args,
                            const FrameKeys& from) {
    Send(json{{"kind", "call"}, {"proxy", proxy}, {"member", member}, {"args", args}}, from);
}

void PageControlsTest::Put(const std::string& proxy, const std::string& member, const json& value,
                           const FrameKeys& from) {
    // A put carries its value as a one-element args array.
    Send(json{{"kind", "put"}, {"proxy", proxy}, {"member", member}, {"args", json::array({value})}}, from);
}

void PageControlsTest::Box(const std::string& proxy, int left, int top, int width, int height, bool visible,
                           const FrameKeys& from) {
    Send(json{{"kind", "box"},
              {"proxy", proxy},
              {"left", left},
              {"top", top},
              {"width", width},
              {"height", height},
              {"visible", visible}},
         from);
}

json PageControlsTest::Mirrored(const std::string& proxy, const std::string& name) const {
    const json mirror = page_.Last("mirror", proxy);
    // Gives null when the proxy has no mirror or the mirror lacks name.
    return mirror.is_null() ? json() : mirror["values"].value(name, json());
}

}  // namespace webtest
