// Any text given as a recording's URL: parsing never fails unsafely, a
// parsed URL keeps its parts, and no password survives into a message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/recording_url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string masked = common::MaskUrlPassword(text);
    const auto url = common::ParseRecordingUrl(text);
    if (!url) return 0;
    if (url->host.empty() || url->objectPath.empty() || url->port == 0) std::abort();
    // The request URL parses back to the same place.
    const auto again = common::ParseRecordingUrl(url->RequestUrl());
    if (!again || again->host != url->host || again->port != url->port) std::abort();
    const size_t colon = url->userInfo.find(':');
    if (colon != std::string::npos && colon + 1 < url->userInfo.size()) {
        // The user part shown is the user name and "***", whatever the password.
        const std::string shown = url->ForLog();
        const size_t start = shown.find("://") + 3;
        const std::string authority = shown.substr(start, shown.find('/', start) - start);
        if (authority.substr(0, authority.rfind('@')) != url->userInfo.substr(0, colon) + ":***") std::abort();
    }
    return 0;
}
