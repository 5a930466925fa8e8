/*
 * Parses and checks one message from a frame's watcher: the length limit first, then a JSON
 * object, its kind, its name, and a key only for kind frame. Each failure returns nothing with a
 * short reason in error.
 */
#include "platform/web/frame_message.h"

#include <nlohmann/json.hpp>

#include "platform/web/page_message.h"

namespace platform::web {

namespace {

using nlohmann::json;

// Longer texts are refused before any JSON parsing begins.
constexpr size_t kMaxFrameMessage = 256;

std::optional<FrameMessageKind> KindNamed(const json& kind) {
    if (!kind.is_string()) return std::nullopt;
    const auto& name = kind.get_ref<const std::string&>();
    if (name == "frame") return FrameMessageKind::Frame;
    if (name == "poll") return FrameMessageKind::Poll;
    if (name == "gone") return FrameMessageKind::Gone;
    return std::nullopt;
}

}  // namespace

std::optional<FrameMessage> ParseFrameMessage(std::string_view text, std::string& error) {
    if (text.size() > kMaxFrameMessage) {
        error = "message too long";
        return std::nullopt;
    }
    // With allow_exceptions false, malformed text yields a discarded value instead of throwing.
    const json object = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (object.is_discarded() || !object.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    FrameMessage message;
    // A missing kind defaults to null, which KindNamed rejects like any non-string.
    const auto kind = KindNamed(object.value("kind", json()));
    if (!kind) {
        error = "unknown kind";
        return std::nullopt;
    }
    message.kind = *kind;
    const json name = object.value("name", json());
    if (!name.is_string() || !IsFrameName(name.get_ref<const std::string&>())) {
        error = "bad frame name";
        return std::nullopt;
    }
    message.name = name.get<std::string>();
    // Only a frame message reads a key; poll and gone ignore one present in the text.
    if (message.kind == FrameMessageKind::Frame) {
        const json key = object.value("key", json());
        if (!key.is_string() || !IsPageKey(key.get_ref<const std::string&>())) {
            error = "bad frame key";
            return std::nullopt;
        }
        message.key = key.get<std::string>();
    }
    return message;
}

}  // namespace platform::web
