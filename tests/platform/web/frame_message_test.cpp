// What a frame's watcher sends: its three kinds read as the watcher writes
// them, and a table of bad texts, each refused with a reason.
#include <gtest/gtest.h>

#include <string>

#include "platform/web/frame_message.h"

namespace {

using namespace platform::web;

// ParseFrameMessage returns the message, or nothing with a reason in error. A frame message
// carries a name and a key, while poll and gone carry a name. Unknown fields such as "extra" are
// ignored.
TEST(FrameMessageTest, ReadsEachKind) {
    std::string error;
    const auto frame = ParseFrameMessage(R"({"kind":"frame","name":"f-0123abcd","key":"0123456789abcdef"})", error);
    ASSERT_TRUE(frame) << error;
    EXPECT_EQ(frame->kind, FrameMessageKind::Frame);
    EXPECT_EQ(frame->name, "f-0123abcd");
    EXPECT_EQ(frame->key, "0123456789abcdef");
    const auto poll = ParseFrameMessage(R"({"kind":"poll","name":"f-0123abcd","extra":[1]})", error);
    ASSERT_TRUE(poll) << error;
    EXPECT_EQ(poll->kind, FrameMessageKind::Poll);
    EXPECT_EQ(poll->name, "f-0123abcd");
    const auto gone = ParseFrameMessage(R"({"kind":"gone","name":"f-0123abcd"})", error);
    ASSERT_TRUE(gone) << error;
    EXPECT_EQ(gone->kind, FrameMessageKind::Gone);
}

// Text that is not one whole JSON object is refused first. kind must be a known string and name a
// string without ':' (49 characters is too long). A frame needs a valid key, and an oversized text
// is refused as a whole.
TEST(FrameMessageTest, RefusesBadTextsWithAReason) {
    const struct {
        std::string text;
        const char* reason;
    } bad[] = {
        {"", "not a JSON object"},
        {"[]", "not a JSON object"},
        {R"({"kind":"frame")", "not a JSON object"},
        {R"({"name":"f-1"})", "unknown kind"},
        {R"({"kind":"create","name":"f-1"})", "unknown kind"},
        {R"({"kind":1,"name":"f-1"})", "unknown kind"},
        {R"({"kind":"poll"})", "bad frame name"},
        {R"({"kind":"poll","name":""})", "bad frame name"},
        {R"({"kind":"poll","name":"f-1:2"})", "bad frame name"},
        {R"({"kind":"poll","name":")" + std::string(49, 'a') + "\"}", "bad frame name"},
        {R"({"kind":"gone","name":["f-1"]})", "bad frame name"},
        {R"({"kind":"frame","name":"f-1"})", "bad frame key"},
        {R"({"kind":"frame","name":"f-1","key":"short"})", "bad frame key"},
        {R"({"kind":"frame","name":"f-1","key":"0123456789abcdef+"})", "bad frame key"},
        {R"({"kind":"poll","name":"f-1","pad":")" + std::string(300, 'x') + "\"}", "message too long"},
    };
    // Each text must be refused with exactly its reason, so a wrong reason fails even when the
    // text is refused.
    for (const auto& c : bad) {
        std::string error;
        EXPECT_FALSE(ParseFrameMessage(c.text, error)) << c.text;
        EXPECT_EQ(error, c.reason) << c.text;
    }
}

}  // namespace
