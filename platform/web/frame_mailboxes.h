#pragma once
// FrameMailboxes: the native side's messages for each frame of a page,
// kept until the frame's watcher asks for them (page_frame.js polls with a
// reply), so that each message reaches the frame it is for and no other.
//
// A frame has at most one poll waiting: it is answered with every queued
// message, in order, as soon as there is one (a later poll answers the
// earlier one with none). While a frame does not poll (its page is busy in
// a script that never yields) its messages wait here, bounded: a proxy's
// mirror takes the place of its mirror still waiting, so a control has at
// most one waiting; other messages past kMaxQueuedMessages are dropped
// with one debug line until the frame polls again.
//
// Threads: the ui thread.

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace platform::web {

// Far above what a page's controls send between two polls.
inline constexpr size_t kMaxQueuedMessages = 1024;

class FrameMailboxes {
public:
    using Reply = std::function<void(std::vector<std::string> messages)>;

    // Queues `message` for `frame`. `mirrorOf`: the proxy whose mirror it
    // is (empty for other messages).
    void Post(const std::string& frame, std::string message, const std::string& mirrorOf = {});
    // The frame waits for its messages.
    void Poll(const std::string& frame, Reply reply);
    // The frame is gone: its messages are dropped, its poll answered empty.
    void Forget(const std::string& frame);
    void Clear();

    size_t Queued(const std::string& frame) const;

private:
    struct Pending {
        std::string text;
        std::string mirrorOf;
    };
    struct Mailbox {
        std::deque<Pending> queue;
        Reply poll;
        bool dropping = false;
    };

    static void Deliver(Mailbox& mailbox);

    std::map<std::string, Mailbox> mailboxes_;
};

}  // namespace platform::web
