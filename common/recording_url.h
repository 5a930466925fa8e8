#pragma once
// The URL of a recording served over HTTP, split into its parts:
//
//   scheme://[user[:password]@]host[:port]/object
//
// scheme is http or https (any case); the port is decimal, 1 to 65535, and
// defaults to the scheme's (80 or 443); the object name is the text after the
// '/' that ends the host, without that '/', and may not be empty.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace common {

struct RecordingUrl {
    std::string scheme;      // "http" or "https", lower case
    std::string userInfo;    // "user" or "user:password"; empty when none
    std::string host;
    uint16_t port = 80;
    std::string objectPath;  // as written, without the leading '/'

    // The URL to request, with every byte of the object name that a URL
    // cannot carry as it is (controls, space, '#', bytes past ASCII)
    // percent-encoded.
    std::string RequestUrl() const;
    // The URL for messages: a password is replaced by "***".
    std::string ForLog() const;
};

// Nothing when the text does not have the form above.
std::optional<RecordingUrl> ParseRecordingUrl(std::string_view text);

// For messages about any text that may hold a URL: the password of its
// user part, if any, is replaced by "***".
std::string MaskUrlPassword(std::string_view text);

}  // namespace common
