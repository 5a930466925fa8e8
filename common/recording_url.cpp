/*
 * Splits a recording URL into scheme, user part, host, port and object name, and rebuilds from
 * those parts the URL to request and a form for messages. ParseRecordingUrl fills a RecordingUrl,
 * and both RequestUrl and ForLog rebuild its front through Authority. MaskUrlPassword works on the
 * raw text instead, so it can also mask a URL that does not parse.
 */
#include "common/recording_url.h"

#include <algorithm>
#include <cctype>

#include "platform/base/text.h"

namespace common {
namespace {

bool IsHostChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '-' || c == '.' || c == '_';
}

// Five digits at most, so the sum never overflows 32 bits; leading zeros pass, e.g. "08080" gives
// 8080, while "0" and "65536" are refused.
std::optional<uint16_t> ParsePort(std::string_view text) {
    if (text.empty() || text.size() > 5) return std::nullopt;
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (value == 0 || value > 65535) return std::nullopt;
    return static_cast<uint16_t>(value);
}

std::string Authority(const RecordingUrl& url, std::string_view userInfo) {
    std::string text = url.scheme + "://";
    if (!userInfo.empty()) {
        text += userInfo;
        text += '@';
    }
    text += url.host + ":" + std::to_string(url.port);
    return text;
}

}  // namespace

std::optional<RecordingUrl> ParseRecordingUrl(std::string_view text) {
    RecordingUrl url;
    if (platform::StartsWithIgnoreAsciiCase(text, "http://")) {
        url.scheme = "http";
        url.port = 80;
        text.remove_prefix(7);
    } else if (platform::StartsWithIgnoreAsciiCase(text, "https://")) {
        url.scheme = "https";
        url.port = 443;
        text.remove_prefix(8);
    } else {
        return std::nullopt;
    }
    const size_t slash = text.find('/');
    if (slash == std::string_view::npos || slash + 1 >= text.size()) return std::nullopt;
    std::string_view authority = text.substr(0, slash);
    url.objectPath = std::string(text.substr(slash + 1));

    // The last '@' ends the user part, so an '@' inside a password stays there: "u:p@w@h/x" gives
    // user part "u:p@w" and host "h".
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        url.userInfo = std::string(authority.substr(0, at));
        authority.remove_prefix(at + 1);
    }
    // Whatever follows this colon must be all digits, so a second colon fails the port parse.
    const size_t colon = authority.find(':');
    if (colon != std::string_view::npos) {
        const auto port = ParsePort(authority.substr(colon + 1));
        if (!port) return std::nullopt;
        url.port = *port;
        authority = authority.substr(0, colon);
    }
    if (authority.empty()) return std::nullopt;
    for (char c : authority) {
        if (!IsHostChar(c)) return std::nullopt;
    }
    url.host = std::string(authority);
    return url;
}

std::string RecordingUrl::RequestUrl() const {
    static const char kHex[] = "0123456789ABCDEF";
    std::string text = Authority(*this, userInfo) + "/";
    for (char c : objectPath) {
        const auto u = static_cast<unsigned char>(c);
        // Only controls, space, '#' and bytes past ASCII are encoded, each as two upper-case hex
        // digits (space becomes "%20"); '%' passes as it is, so escapes already written stay
        // intact.
        if (u <= 0x20 || u >= 0x7F || c == '#') {
            text += '%';
            text += kHex[u >> 4];
            text += kHex[u & 15];
        } else {
            text += c;
        }
    }
    return text;
}

std::string RecordingUrl::ForLog() const {
    std::string user = userInfo;
    const size_t colon = user.find(':');
    if (colon != std::string::npos) user = user.substr(0, colon) + ":***";
    return Authority(*this, user) + "/" + objectPath;
}

std::string MaskUrlPassword(std::string_view text) {
    std::string result(text);
    const size_t scheme = result.find("://");
    if (scheme == std::string::npos) return result;
    const size_t start = scheme + 3;
    const size_t end = std::min(result.find('/', start), result.size());
    const size_t at = result.rfind('@', end == 0 ? 0 : end - 1);
    if (at == std::string::npos || at < start) return result;
    const size_t colon = result.find(':', start);
    if (colon == std::string::npos || colon > at) return result;
    return result.substr(0, colon + 1) + "***" + result.substr(at);
}

}  // namespace common
