#pragma once
// The back ends of SystemDeviceEnumerator, one file each. Private to the
// media stand-in, but declared here so that tests can reach the parts that
// run without hardware.

#include <string>
#include <string_view>
#include <vector>

#include "platform/media/media_device.h"

namespace platform {

// V4L2 (v4l2_device_list.cpp): the nodes named videoN in `folder`, sorted by
// N; other names are left out.
std::vector<std::string> ListVideoNodes(const std::string& folder);
// Cameras among the nodes of `folder`: nodes whose driver reports video
// capture and at least one pixel format, with every frame size offered.
std::vector<MediaDevice> ListV4l2Cameras(const std::string& folder);

// ALSA (alsa_device_list.cpp): every PCM device of every card that has a
// capture stream, opened through the plug layer so that any rate works.
std::vector<MediaDevice> ListAlsaMicrophones();

// Test devices (test_device_list.cpp) from the text of
// KVD_MEDIA_TEST_DEVICES: comma-separated items, each a source name with
// optional frame sizes, "testsrc=640x480/320x240" (the first size is the
// camera's default) or "sine". Video sources: testsrc, testsrc2; audio
// source: sine. Unknown items are left out with a debug line.
std::vector<MediaDevice> ParseTestDevices(std::string_view text, MediaKind kind);

// The libavformat URL of a lavfi test camera delivering `width` x `height`
// (a paced, moving picture at 30 frames a second).
std::string TestCameraUrl(std::string_view source, int32_t width, int32_t height);

}  // namespace platform
