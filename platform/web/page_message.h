#pragma once
// PageMessage: what the page side of a hosted control (the user script in
// every frame) sends to the native side, one JSON text per message, each
// with "frame":KEY, the sending frame's secret:
//
//   {"kind":"create",  "frame":KEY, "proxy":ID, "classid":TEXT, "placer":KEY}
//   {"kind":"call",    "frame":KEY, "proxy":ID, "member":NAME, "args":[VALUE...]}
//   {"kind":"put",     "frame":KEY, "proxy":ID, "member":NAME, "args":[VALUE]}
//   {"kind":"box",     "frame":KEY, "proxy":ID, "placer":KEY,
//                      "left":N, "top":N, "width":N, "height":N, "visible":BOOL}
//   {"kind":"release", "frame":KEY, "proxy":ID}
//
// Messages carry no frame identity of their own, and any frame can post
// them: a frame's secret (made at random when its document starts, and
// known to its own page side only) ties each proxy to the frame that
// created it. Its placer key, which the frame hands to the frames above it
// with its boxes (they place its controls), ties the proxy's boxes to the
// frame and those above it. KEY is 16-64 characters of [A-Za-z0-9].
//
// ID is the proxy's name on the page: 1-64 characters of [A-Za-z0-9._:-];
// up to its last ":" it names the frame, which its watcher registered with
// its key (frame_message.h). NAME is an identifier of at most
// 255 characters. A VALUE is null, a boolean, a number or a text of at most
// kMaxPageText bytes; a call has at most kMaxPageArguments of them. Box
// numbers are device pixels of the top-level page, finite and within
// +-kMaxPageCoordinate; a width or height at most kMaxPageBoxSize (the
// frame and the control get a surface of the box's size: a page must not
// make one of gigabytes).
//
// Page texts are outside input: ParsePageMessage checks the form above and
// nothing more (whether the proxy and member exist, and the argument count
// and types, are the host's checks). Other keys are ignored.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform::web {

inline constexpr size_t kMaxPageText = 64 * 1024;
inline constexpr size_t kMaxPageArguments = 16;
inline constexpr double kMaxPageCoordinate = 1'000'000;
// Above any screen's size (an 8K screen is 7680 x 4320).
inline constexpr double kMaxPageBoxSize = 8192;
// Longer texts are refused before they are parsed.
inline constexpr size_t kMaxPageMessage = kMaxPageArguments * (kMaxPageText + 64) + 4096;

enum class PageMessageKind { Create, Call, Put, Box, Release };

// null (or a missing argument), a boolean, a number or a text (UTF-8).
using PageValue = std::variant<std::monostate, bool, double, std::string>;

struct PageBox {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool visible = false;
};

struct PageMessage {
    PageMessageKind kind = PageMessageKind::Release;
    std::string frame;
    std::string proxy;
    std::string placer;                // create, box
    std::string classId;               // create
    std::string member;                // call, put
    std::vector<PageValue> arguments;  // call; put: exactly one
    PageBox box;                       // box
};

// Whether `key` has the form of a KEY above.
bool IsPageKey(std::string_view key);
// Whether `name` can name a frame: 1-48 characters of [A-Za-z0-9._-].
bool IsFrameName(std::string_view name);
// The name of the frame a proxy's name says it belongs to: what stands
// before its last ":" (empty without one).
std::string FrameName(const std::string& proxy);

// The message in `text`; nothing, with the reason in `error`, when it does
// not have the form above.
std::optional<PageMessage> ParsePageMessage(std::string_view text, std::string& error);

}  // namespace platform::web
