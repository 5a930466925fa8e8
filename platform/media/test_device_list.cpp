// Test devices: lavfi sources that stand in for a camera (a moving test
// picture) and a microphone (a sine tone), paced to real time so that a
// graph records them as it would a live device.
//
// The names come from an environment variable, so only fixed source names
// and digits are accepted: the text never reaches the filter graph as it is.

#include <charconv>

#include "platform/base/debug_output.h"
#include "platform/media/device_lists.h"

namespace platform {
namespace {

// Only these exact names become devices; any other item is reported and skipped.
constexpr std::string_view kVideoSources[] = {"testsrc", "testsrc2"};
constexpr std::string_view kAudioSources[] = {"sine"};

bool IsOneOf(std::string_view name, const auto& names) {
    for (std::string_view candidate : names) {
        if (candidate == name) return true;
    }
    return false;
}

// "640x480" -> width and height, both 1 to 8192.
bool ParseSize(std::string_view text, int32_t& width, int32_t& height) {
    const size_t cross = text.find('x');
    if (cross == std::string_view::npos) return false;
    // The whole text must be the number: "640x480p", an empty side or a value outside 1 to 8192
    // such as "0x480" fails.
    auto number = [](std::string_view digits, int32_t& value) {
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return error == std::errc() && end == digits.data() + digits.size() && value >= 1 && value <= 8192;
    };
    // Only the first 'x' splits, so "64x48x2" fails on the height text "48x2".
    return number(text.substr(0, cross), width) && number(text.substr(cross + 1), height);
}

// Sizes are separated by '/', e.g. "640x480/320x240" adds two capabilities in that order; one bad
// size makes the whole list fail.
bool ParseSizes(std::string_view text, std::vector<VideoCapability>& capabilities) {
    for (;;) {
        const size_t slash = text.find('/');
        int32_t width = 0, height = 0;
        if (!ParseSize(text.substr(0, slash), width, height)) return false;
        capabilities.push_back(VideoCapability::Discrete(0, width, height));
        // The size after the last '/' ends the list.
        if (slash == std::string_view::npos) return true;
        text = text.substr(slash + 1);
    }
}

}  // namespace

// Example: ("testsrc", 640, 480) gives "testsrc=size=640x480:rate=30,realtime".
std::string TestCameraUrl(std::string_view source, int32_t width, int32_t height) {
    return std::string(source) + "=size=" + std::to_string(width) + "x" + std::to_string(height) +
           ":rate=30,realtime";
}

// Items are comma-separated, e.g. "testsrc2=640x480,sine". Every accepted device is numbered
// within its kind whichever kind is asked for, so a device keeps its name across calls.
std::vector<MediaDevice> ParseTestDevices(std::string_view text, MediaKind kind) {
    std::vector<MediaDevice> devices;
    int cameras = 0, microphones = 0;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        // Empty items, from ",," or a trailing comma, are skipped.
        if (item.empty()) continue;

        const size_t equals = item.find('=');
        const std::string_view name = item.substr(0, equals);
        MediaDevice device;
        device.inputFormat = "lavfi";
        if (IsOneOf(name, kVideoSources)) {
            device.kind = MediaKind::Video;
            if (equals != std::string_view::npos) {
                if (!ParseSizes(item.substr(equals + 1), device.capabilities)) {
                    DebugOutput("test devices: bad sizes in \"" + std::string(item) + "\"");
                    continue;
                }
            } else {
                // Without sizes the camera gets these four, and the first, 320x240, sets the URL.
                for (auto [width, height] : {std::pair{320, 240}, {640, 480}, {160, 120}, {1280, 720}}) {
                    device.capabilities.push_back(VideoCapability::Discrete(0, width, height));
                }
            }
            device.friendlyName = "Test camera " + std::to_string(cameras++) + " (" + std::string(name) + ")";
            // The URL always uses the first listed size; both branches above leave at least one
            // capability here.
            device.url = TestCameraUrl(name, device.capabilities[0].minWidth, device.capabilities[0].minHeight);
        } else if (IsOneOf(name, kAudioSources) && equals == std::string_view::npos) {
            device.kind = MediaKind::Audio;
            device.friendlyName = "Test microphone " + std::to_string(microphones++) + " (" + std::string(name) + ")";
            device.url = "sine=frequency=440:sample_rate=48000:samples_per_frame=960,arealtime";
        } else {
            DebugOutput("test devices: unknown item \"" + std::string(item) + "\"");
            continue;
        }
        // Items of the other kind are still parsed, checked and counted but not returned.
        if (device.kind == kind) devices.push_back(std::move(device));
    }
    return devices;
}

}  // namespace platform
