/*
 * Chooses where device lists come from, an installed enumerator when one is set and otherwise a
 * static system enumerator, and gives the frame-size helpers of VideoCapability.
 */
#include "platform/media/media_device.h"

#include <atomic>
#include <cstdlib>

#include "platform/media/device_lists.h"

namespace platform {
namespace {

// The hardware lists, or the test list when KVD_MEDIA_TEST_DEVICES is set.
// The variable is read at every enumeration, so a test can set it before it
// builds its graphs.
class SystemEnumerator : public MediaDeviceEnumerator {
public:
    std::vector<MediaDevice> VideoInputDevices() override {
        if (const char* test = std::getenv("KVD_MEDIA_TEST_DEVICES")) {
            return ParseTestDevices(test, MediaKind::Video);
        }
        return ListV4l2Cameras("/dev");
    }
    std::vector<MediaDevice> AudioInputDevices() override {
        if (const char* test = std::getenv("KVD_MEDIA_TEST_DEVICES")) {
            return ParseTestDevices(test, MediaKind::Audio);
        }
        return ListAlsaMicrophones();
    }
};

std::atomic<MediaDeviceEnumerator*> g_installed{nullptr};

}  // namespace

VideoCapability VideoCapability::Discrete(uint32_t pixelFormat, int32_t width, int32_t height) {
    VideoCapability capability;
    capability.pixelFormat = pixelFormat;
    capability.minWidth = capability.maxWidth = width;
    capability.minHeight = capability.maxHeight = height;
    return capability;
}

bool VideoCapability::Fits(int32_t width, int32_t height) const {
    auto inRange = [](int32_t value, int32_t low, int32_t high, int32_t step) {
        if (value < low || value > high) return false;
        // A step of 0 or less admits any value in range; with min 160, max 640 and step 16, 320
        // fits but 330 does not, and a discrete size only fits exactly.
        return step <= 0 || (value - low) % step == 0;
    };
    return inRange(width, minWidth, maxWidth, stepWidth) && inRange(height, minHeight, maxHeight, stepHeight);
}

MediaDeviceEnumerator& SystemDeviceEnumerator() {
    // Built once on first call; the installed enumerator, when set, takes precedence each call.
    static SystemEnumerator system;
    // Acquire pairs with the release in InstallMediaDeviceEnumerator, so a caller sees the
    // installed object fully made.
    MediaDeviceEnumerator* installed = g_installed.load(std::memory_order_acquire);
    return installed ? *installed : system;
}

void InstallMediaDeviceEnumerator(MediaDeviceEnumerator* enumerator) {
    g_installed.store(enumerator, std::memory_order_release);
}

}  // namespace platform
