/*
 * Keeps each frame's outgoing messages in a Mailbox keyed by frame name, which Post and Poll
 * create on first use. Post queues a message, or overwrites a queued mirror of the same proxy, and
 * delivers at once when a poll waits. Poll stores the reply and Deliver hands it the whole queue.
 * Forget and Clear drop mailboxes and answer their waiting polls empty.
 */
#include "platform/web/frame_mailboxes.h"

#include <algorithm>
#include <utility>

#include "platform/base/debug_output.h"

namespace platform::web {

void FrameMailboxes::Post(const std::string& frame, std::string message, const std::string& mirrorOf) {
    Mailbox& mailbox = mailboxes_[frame];
    // Overwriting in place keeps the first mirror's place in the queue, so the newest text goes
    // out where the old one waited.
    if (!mirrorOf.empty()) {
        const auto waiting = std::find_if(mailbox.queue.begin(), mailbox.queue.end(),
                                          [&](const Pending& pending) { return pending.mirrorOf == mirrorOf; });
        if (waiting != mailbox.queue.end()) {
            waiting->text = std::move(message);
            return;
        }
    }
    // Mirrors that overwrite a queued one return above, so they still update when the queue is
    // full. dropping limits the debug line to one per stretch without polls.
    if (mailbox.queue.size() >= kMaxQueuedMessages) {
        if (!mailbox.dropping) DebugOutput("web: messages for " + frame + " dropped: it does not take them");
        mailbox.dropping = true;
        return;
    }
    mailbox.queue.push_back(Pending{std::move(message), mirrorOf});
    if (mailbox.poll) Deliver(mailbox);
}

void FrameMailboxes::Poll(const std::string& frame, Reply reply) {
    Mailbox& mailbox = mailboxes_[frame];
    // A poll ends the dropping stretch, so a later overflow logs again.
    mailbox.dropping = false;
    if (mailbox.poll) std::exchange(mailbox.poll, nullptr)({});
    mailbox.poll = std::move(reply);
    if (!mailbox.queue.empty()) Deliver(mailbox);
}

void FrameMailboxes::Deliver(Mailbox& mailbox) {
    std::vector<std::string> messages;
    messages.reserve(mailbox.queue.size());
    for (Pending& pending : mailbox.queue) messages.push_back(std::move(pending.text));
    mailbox.queue.clear();
    // Out first: the reply may poll again.
    std::exchange(mailbox.poll, nullptr)(std::move(messages));
}

void FrameMailboxes::Forget(const std::string& frame) {
    const auto found = mailboxes_.find(frame);
    if (found == mailboxes_.end()) return;
    // The reply is moved out and the mailbox erased before the call, so a reply that posts or
    // polls for this frame gets a fresh mailbox.
    Reply poll = std::move(found->second.poll);
    mailboxes_.erase(found);
    if (poll) poll({});
}

void FrameMailboxes::Clear() {
    while (!mailboxes_.empty()) Forget(mailboxes_.begin()->first);
}

// find, not operator[], so asking creates no mailbox.
size_t FrameMailboxes::Queued(const std::string& frame) const {
    const auto found = mailboxes_.find(frame);
    return found == mailboxes_.end() ? 0 : found->second.queue.size();
}

}  // namespace platform::web
