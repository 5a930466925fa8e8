/*
 * Checks a page's JSON text and turns it into a PageMessage: a length check before parsing, a
 * depth-limited parse without exceptions, then the kind, proxy name and frame key, the placer key
 * for create and box, and each kind's own fields. Every failure returns nothing with a short
 * reason in error, and the first failing check decides it. Small helpers check character sets and
 * lengths; ReadValue and ReadCoordinate bound values. IsPageKey, IsFrameName and FrameName are
 * shared with PageControls.
 */
#include "platform/web/page_message.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace platform::web {

namespace {

using nlohmann::json;

constexpr size_t kMaxProxyName = 64;
// A 48-character frame name plus ":" leaves 15 characters of a 64-character proxy name.
constexpr size_t kMaxFrameName = 48;
constexpr size_t kMinKey = 16;
constexpr size_t kMaxKey = 64;
constexpr size_t kMaxMemberName = 255;
constexpr size_t kMaxClassId = 256;
// The message object, its argument list and the values in it.
constexpr int kMaxDepth = 2;

// 1 to `maxSize` characters of [A-Za-z0-9._-], and ":" when `colons`.
bool IsName(std::string_view name, size_t maxSize, bool colons) {
    if (name.empty() || name.size() > maxSize) return false;
    // Any byte outside the ASCII ranges fails, so names with UTF-8 letters are refused.
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-' || (colons && c == ':');
        if (!ok) return false;
    }
    return true;
}

bool IsProxyName(std::string_view name) { return IsName(name, kMaxProxyName, true); }

bool IsMemberName(std::string_view name) {
    if (name.empty() || name.size() > kMaxMemberName) return false;
    // Like a script identifier: "play" and "_x1" pass, "1x" and "get-x" fail.
    if (name.front() >= '0' && name.front() <= '9') return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

// A text member of `object`, or nothing when it is missing or not a text.
const std::string* TextMember(const json& object, const char* key) {
    const auto it = object.find(key);
    // A key with a non-string value is treated as missing, so "proxy":5 fails like an absent
    // proxy.
    if (it == object.end() || !it->is_string()) return nullptr;
    return it->get_ptr<const std::string*>();
}

// Null gives monostate; every JSON number becomes a double and must be finite; texts above
// kMaxPageText bytes, arrays and objects give nothing.
std::optional<PageValue> ReadValue(const json& value) {
    if (value.is_null()) return PageValue{};
    if (value.is_boolean()) return PageValue{value.get<bool>()};
    if (value.is_number()) {
        const double number = value.get<double>();
        if (!std::isfinite(number)) return std::nullopt;
        return PageValue{number};
    }
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text.size() > kMaxPageText) return std::nullopt;
        return PageValue{text};
    }
    return std::nullopt;
}

// Example: width 100.5 rounds to 101; left -2,000,000 fails the coordinate bound; width -1 or 9000
// fails the size bound. The bound of 1,000,000 keeps the rounded value within int32.
bool ReadCoordinate(const json& object, const char* key, bool isSize, int32_t& out) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return false;
    const double value = it->get<double>();
    if (!std::isfinite(value) || std::fabs(value) > kMaxPageCoordinate) return false;
    if (isSize && (value < 0 || value > kMaxPageBoxSize)) return false;
    out = static_cast<int32_t>(std::lround(value));
    return true;
}

bool ReadArguments(const json& object, PageMessage& message, std::string& error) {
    const auto it = object.find("args");
    if (it == object.end()) return true;  // a call without arguments
    if (!it->is_array()) {
        error = "args is not a list";
        return false;
    }
    // The count is checked before any element is read.
    if (it->size() > kMaxPageArguments) {
        error = "too many arguments";
        return false;
    }
    for (const json& value : *it) {
        auto read = ReadValue(value);
        if (!read) {
            // The index is the number of arguments read so far: a bad third argument reports
            // "argument 2".
            error = "argument " + std::to_string(message.arguments.size()) + " is not a value";
            return false;
        }
        message.arguments.push_back(std::move(*read));
    }
    return true;
}

std::optional<PageMessageKind> KindNamed(std::string_view name) {
    if (name == "create") return PageMessageKind::Create;
    if (name == "call") return PageMessageKind::Call;
    if (name == "put") return PageMessageKind::Put;
    if (name == "box") return PageMessageKind::Box;
    if (name == "release") return PageMessageKind::Release;
    return std::nullopt;
}

}  // namespace

bool IsFrameName(std::string_view name) { return IsName(name, kMaxFrameName, false); }

std::string FrameName(const std::string& proxy) {
    const size_t colon = proxy.rfind(':');
    // The last ":" decides: "a:b:c" gives frame "a:b".
    return colon == std::string::npos ? std::string() : proxy.substr(0, colon);
}

bool IsPageKey(std::string_view key) {
    // Letters and digits only, 16 to 64 of them.
    if (key.size() < kMinKey || key.size() > kMaxKey) return false;
    for (char c : key) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!ok) return false;
    }
    return true;
}

std::optional<PageMessage> ParsePageMessage(std::string_view text, std::string& error) {
    if (text.size() > kMaxPageMessage) {
        error = "message too long";
        return std::nullopt;
    }
    // Nesting deeper than a message needs is cut off while parsing, so a
    // hostile text never builds (or tears down) a deep tree.
    bool tooDeep = false;
    // The top object starts at depth 0 and "args" at depth 1; any object or array starting at
    // depth 2 or more, as in "args":[[1]], sets tooDeep and returning false keeps it out of the
    // result.
    const json::parser_callback_t limitDepth = [&tooDeep](int depth, json::parse_event_t event, json&) {
        if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
            depth > kMaxDepth - 1) {
            tooDeep = true;
            return false;
        }
        return true;
    };
    // With exceptions off, malformed text yields a discarded value instead of throwing.
    const json object = json::parse(text.begin(), text.end(), limitDepth, /*allow_exceptions=*/false);
    if (tooDeep) {
        error = "nested too deeply";
        return std::nullopt;
    }
    // Valid JSON that is not an object, such as "[1]" or "3", is refused here.
    if (object.is_discarded() || !object.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }

    PageMessage message;
    const std::string* kind = TextMember(object, "kind");
    const auto known = kind ? KindNamed(*kind) : std::nullopt;
    if (!known) {
        error = "unknown kind";
        return std::nullopt;
    }
    message.kind = *known;
    const std::string* proxy = TextMember(object, "proxy");
    if (!proxy || !IsProxyName(*proxy)) {
        error = "bad proxy name";
        return std::nullopt;
    }
    message.proxy = *proxy;
    const std::string* frame = TextMember(object, "frame");
    if (!frame || !IsPageKey(*frame)) {
        error = "bad frame key";
        return std::nullopt;
    }
    message.frame = *frame;
    // Only create and box carry a placer key; on other kinds it is ignored even when present.
    if (message.kind == PageMessageKind::Create || message.kind == PageMessageKind::Box) {
        const std::string* placer = TextMember(object, "placer");
        if (!placer || !IsPageKey(*placer)) {
            error = "bad placer key";
            return std::nullopt;
        }
        message.placer = *placer;
    }

    switch (message.kind) {
    case PageMessageKind::Create: {
        const std::string* classId = TextMember(object, "classid");
        // Only the length is checked here; Host parses the form.
        if (!classId || classId->size() > kMaxClassId) {
            error = "bad classid";
            return std::nullopt;
        }
        message.classId = *classId;
        break;
    }
    case PageMessageKind::Call:
    case PageMessageKind::Put: {
        const std::string* member = TextMember(object, "member");
        if (!member || !IsMemberName(*member)) {
            error = "bad member name";
            return std::nullopt;
        }
        message.member = *member;
        if (!ReadArguments(object, message, error)) return std::nullopt;
        // A put with "args" missing has zero arguments and is refused like one with two.
        if (message.kind == PageMessageKind::Put && message.arguments.size() != 1) {
            error = "a put takes one value";
            return std::nullopt;
        }
        break;
    }
    case PageMessageKind::Box: {
        const auto visible = object.find("visible");
        // visible must be a real boolean: 1 or "true" is refused.
        if (!ReadCoordinate(object, "left", false, message.box.left) ||
            !ReadCoordinate(object, "top", false, message.box.top) ||
            !ReadCoordinate(object, "width", true, message.box.width) ||
            !ReadCoordinate(object, "height", true, message.box.height) || visible == object.end() ||
            !visible->is_boolean()) {
            error = "bad box";
            return std::nullopt;
        }
        message.box.visible = visible->get<bool>();
        break;
    }
    // A release needs only the kind, proxy and frame key checked above.
    case PageMessageKind::Release:
        break;
    }
    return message;
}

}  // namespace platform::web
