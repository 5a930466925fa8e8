#pragma once
// Capture devices: cameras (video input) and microphones (audio input).
//
// A device is plain data naming how libavformat opens it: an input format
// ("v4l2", "alsa", "lavfi", or any demuxer) and a URL. Cameras also list the
// frame sizes they offer. The lists come from the installed enumerator:
//   - by default, V4L2 nodes /dev/videoN that really capture video, in
//     numeric order, and ALSA capture devices (plughw:card,device) in card
//     order;
//   - when the environment variable KVD_MEDIA_TEST_DEVICES is set, only the
//     test devices it names (see test_device_list.cpp), so that every path
//     runs without hardware;
//   - in tests, any list installed with InstallMediaDeviceEnumerator.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class MediaKind { Video, Audio };

// One capture format a camera offers: a pixel format (V4L2 FourCC, 0 when
// the device does not say) and a frame size. A camera with stepwise sizes
// gives one range; a discrete size has min == max and step 0.
struct VideoCapability {
    uint32_t pixelFormat = 0;
    int32_t minWidth = 0;
    int32_t minHeight = 0;
    int32_t maxWidth = 0;
    int32_t maxHeight = 0;
    int32_t stepWidth = 0;
    int32_t stepHeight = 0;

    static VideoCapability Discrete(uint32_t pixelFormat, int32_t width, int32_t height);
    // Whether the capability can deliver frames of exactly this size.
    bool Fits(int32_t width, int32_t height) const;
    bool operator==(const VideoCapability&) const = default;
};

struct MediaDevice {
    MediaKind kind = MediaKind::Video;
    std::string friendlyName;
    std::string inputFormat;  // libavformat input format name
    std::string url;          // what that format opens
    std::vector<VideoCapability> capabilities;  // cameras only; may be empty

    bool operator==(const MediaDevice&) const = default;
};

// Where the lists of devices come from.
class MediaDeviceEnumerator {
public:
    virtual ~MediaDeviceEnumerator() = default;
    // Cameras in the platform's order (position = the recorder's index).
    virtual std::vector<MediaDevice> VideoInputDevices() = 0;
    // Microphones in the platform's order.
    virtual std::vector<MediaDevice> AudioInputDevices() = 0;
};

// The installed enumerator, or the system's (test list or hardware). Safe
// from any thread.
MediaDeviceEnumerator& SystemDeviceEnumerator();

// Installs a replacement (nullptr restores the system's). The caller keeps
// ownership and uninstalls it before destroying it.
void InstallMediaDeviceEnumerator(MediaDeviceEnumerator* enumerator);

// A fixed list, for tests and tools.
class FixedDeviceEnumerator : public MediaDeviceEnumerator {
public:
    FixedDeviceEnumerator(std::vector<MediaDevice> video, std::vector<MediaDevice> audio)
        : video_(std::move(video)), audio_(std::move(audio)) {}
    std::vector<MediaDevice> VideoInputDevices() override { return video_; }
    std::vector<MediaDevice> AudioInputDevices() override { return audio_; }

private:
    std::vector<MediaDevice> video_;
    std::vector<MediaDevice> audio_;
};

// Makes a V4L2 FourCC from its four characters.
constexpr uint32_t MakeFourCC(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

}  // namespace platform
