#pragma once
// FrameMessage: what a frame's watcher (page_frame.js) sends to the native
// side of hosted controls, one JSON text per message:
//
//   {"kind":"frame","name":NAME,"key":KEY}   the frame's document started
//   {"kind":"poll","name":NAME}              it waits for its messages
//   {"kind":"gone","name":NAME}              its document went (pagehide,
//                                            which a removed frame gets too)
//
// The watcher runs in every frame in a script world of its own, whose
// message handler a page's scripts can neither reach nor imitate, so the
// native side takes these as the frame's own word: NAME is the frame's name
// (the part of its proxies' names before their ":", page_message.h), KEY
// its frame key. NAME is 1-48 characters of [A-Za-z0-9._-]; KEY as in
// page_message.h. They are checked all the same, like any text that comes
// out of a page's process.

#include <optional>
#include <string>
#include <string_view>

namespace platform::web {

enum class FrameMessageKind { Frame, Poll, Gone };

struct FrameMessage {
    FrameMessageKind kind = FrameMessageKind::Gone;
    std::string name;
    std::string key;  // frame
};

// The message in `text`; nothing, with the reason in `error`, when it does
// not have the form above.
std::optional<FrameMessage> ParseFrameMessage(std::string_view text, std::string& error);

}  // namespace platform::web
