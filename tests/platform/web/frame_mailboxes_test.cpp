// Each frame's mailbox: messages wait until the frame polls, in order; a
// waiting poll takes the next message at once; a proxy's mirror takes the
// place of its waiting one; a frame that never polls holds a bounded
// number; a second poll and a frame's end answer the poll with nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/debug_output.h"
#include "platform/web/frame_mailboxes.h"

namespace {

using namespace platform::web;
using Messages = std::vector<std::string>;

// A poll whose answers are kept; nothing while it waits.
struct Poller {
    std::vector<Messages> answers;
    FrameMailboxes::Reply Reply() {
        return [this](Messages messages) { answers.push_back(std::move(messages)); };
    }
};

TEST(FrameMailboxesTest, MessagesWaitForTheirFramesPollAndReachNoOtherFrame) {
    FrameMailboxes mailboxes;
    Poller a, b;
    mailboxes.Post("a", "a1");
    mailboxes.Post("b", "b1");
    mailboxes.Post("a", "a2");
    EXPECT_EQ(mailboxes.Queued("a"), 2u);
    mailboxes.Poll("a", a.Reply());
    EXPECT_EQ(a.answers, (std::vector<Messages>{{"a1", "a2"}}));
    EXPECT_EQ(mailboxes.Queued("a"), 0u);
    EXPECT_EQ(mailboxes.Queued("b"), 1u);

    // A waiting poll takes the next message at once.
    mailboxes.Poll("a", a.Reply());
    EXPECT_EQ(a.answers.size(), 1u);
    mailboxes.Post("a", "a3");
    EXPECT_EQ(a.answers.back(), Messages{"a3"});

    // A second poll answers the first with nothing; the frame's end answers
    // its poll with nothing and drops its messages.
    mailboxes.Poll("b", b.Reply());
    mailboxes.Poll("b", b.Reply());
    mailboxes.Poll("b", b.Reply());
    EXPECT_EQ(b.answers, (std::vector<Messages>{{"b1"}, {}}));
    mailboxes.Forget("b");
    EXPECT_EQ(b.answers.back(), Messages{});
    mailboxes.Post("b", "b2");
    EXPECT_EQ(b.answers.size(), 3u) << "a forgotten frame's poll is gone";
}

TEST(FrameMailboxesTest, AMirrorTakesThePlaceOfItsProxysWaitingMirror) {
    FrameMailboxes mailboxes;
    mailboxes.Post("f", "mirror p 1", "p");
    mailboxes.Post("f", "event p", "");
    mailboxes.Post("f", "mirror q 1", "q");
    mailboxes.Post("f", "mirror p 2", "p");
    mailboxes.Post("f", "mirror q 2", "q");
    Poller poller;
    mailboxes.Poll("f", poller.Reply());
    EXPECT_EQ(poller.answers, (std::vector<Messages>{{"mirror p 2", "event p", "mirror q 2"}}));
    // Taken: the next mirror waits anew.
    mailboxes.Post("f", "mirror p 3", "p");
    EXPECT_EQ(mailboxes.Queued("f"), 1u);
}

// A frame whose page never yields never polls: its controls' mirrors (every
// 100 ms for each) keep one waiting each, and other messages stop at
// kMaxQueuedMessages with one debug line, until it polls again.
TEST(FrameMailboxesTest, AFrameThatNeverPollsHoldsABoundedNumber) {
    FrameMailboxes mailboxes;
    for (int push = 0; push < 600; ++push) {
        for (int control = 0; control < 32; ++control) {
            mailboxes.Post("f", "mirror " + std::to_string(push), "f:" + std::to_string(control));
        }
    }
    EXPECT_EQ(mailboxes.Queued("f"), 32u);

    platform::DebugCapture debug;
    for (size_t i = 0; i < 2 * kMaxQueuedMessages; ++i) mailboxes.Post("f", "event");
    EXPECT_EQ(mailboxes.Queued("f"), kMaxQueuedMessages);
    EXPECT_EQ(debug.Lines(), std::vector<std::string>{"web: messages for f dropped: it does not take them"});
    Poller poller;
    mailboxes.Poll("f", poller.Reply());
    EXPECT_EQ(poller.answers.at(0).size(), kMaxQueuedMessages);
    for (size_t i = 0; i <= kMaxQueuedMessages; ++i) mailboxes.Post("f", "event");
    EXPECT_EQ(debug.Lines().size(), 2u) << "the frame polled: dropping again is told again";
}

}  // namespace
