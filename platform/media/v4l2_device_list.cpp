// Cameras on V4L2: the /dev/videoN nodes whose driver captures video.
//
// libavdevice can list V4L2 nodes, but it neither leaves out the metadata
// nodes that UVC cameras add beside each capture node nor reports frame
// sizes, so the nodes are asked directly through the kernel's V4L2 ioctls.

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/base/file_descriptor.h"
#include "platform/media/device_lists.h"

namespace platform {
namespace {

// Retries only when a signal interrupts the call; any other failure returns -1 with errno set.
int Ioctl(int fd, unsigned long request, void* argument) {
    int result;
    do {
        result = ioctl(fd, request, argument);
    } while (result < 0 && errno == EINTR);
    return result;
}

// The number N of a name "videoN", or -1.
int NodeNumber(std::string_view name) {
    constexpr std::string_view prefix = "video";
    // At least one character must follow the prefix, so "video" alone is rejected; "video-1"
    // parses as -1 and is rejected below.
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return -1;
    int number = -1;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    auto [end, error] = std::from_chars(first, last, number);
    if (error != std::errc() || end != last || number < 0) return -1;
    return number;
}

void AddFrameSizes(int fd, uint32_t pixelFormat, std::vector<VideoCapability>& capabilities) {
    v4l2_frmsizeenum size{};
    size.pixel_format = pixelFormat;
    // Indices count up from 0 until the ioctl fails, which ends the list.
    for (size.index = 0; Ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
        if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
            capabilities.push_back(VideoCapability::Discrete(pixelFormat, static_cast<int32_t>(size.discrete.width),
                                                             static_cast<int32_t>(size.discrete.height)));
            continue;
        }
        // Stepwise and continuous ranges come as one entry each.
        VideoCapability range;
        range.pixelFormat = pixelFormat;
        range.minWidth = static_cast<int32_t>(size.stepwise.min_width);
        range.maxWidth = static_cast<int32_t>(size.stepwise.max_width);
        range.stepWidth = static_cast<int32_t>(size.stepwise.step_width);
        range.minHeight = static_cast<int32_t>(size.stepwise.min_height);
        range.maxHeight = static_cast<int32_t>(size.stepwise.max_height);
        range.stepHeight = static_cast<int32_t>(size.stepwise.step_height);
        capabilities.push_back(range);
        break;
    }
}

// The node as a camera, or false when it does not capture video.
bool ProbeNode(const std::string& path, MediaDevice& device) {
    // O_CLOEXEC keeps the node from staying open in child processes started later.
    const platform::FileDescriptor fd(open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid()) return false;
    v4l2_capability capability{};
    if (Ioctl(fd.Get(), VIDIOC_QUERYCAP, &capability) != 0) return false;
    // With V4L2_CAP_DEVICE_CAPS set, device_caps describes this node alone, while capabilities
    // covers the whole device; otherwise a UVC metadata node would pass as a capture node.
    const uint32_t caps =
        (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps : capability.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE)) return false;

    device.kind = MediaKind::Video;
    // card is a fixed array that need not end in a NUL, so strnlen bounds the name.
    device.friendlyName.assign(reinterpret_cast<const char*>(capability.card),
                               strnlen(reinterpret_cast<const char*>(capability.card), sizeof capability.card));
    device.inputFormat = "v4l2";
    device.url = path;
    device.capabilities.clear();

    v4l2_fmtdesc format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    bool anyFormat = false;
    // Each pixel format adds its sizes in the order the driver lists them.
    for (format.index = 0; Ioctl(fd.Get(), VIDIOC_ENUM_FMT, &format) == 0; ++format.index) {
        anyFormat = true;
        AddFrameSizes(fd.Get(), format.pixelformat, device.capabilities);
    }
    // A node that reports capture but no formats is not listed.
    return anyFormat;
}

}  // namespace

// Names are matched as "videoN" and sorted by N as a number, so video10 follows video2. With the
// error_code overload an unreadable folder gives an empty list instead of throwing.
std::vector<std::string> ListVideoNodes(const std::string& folder) {
    std::vector<std::pair<int, std::string>> numbered;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        const int number = NodeNumber(name);
        if (number >= 0) numbered.emplace_back(number, entry.path().string());
    }
    std::sort(numbered.begin(), numbered.end());
    std::vector<std::string> paths;
    for (auto& [number, path] : numbered) paths.push_back(std::move(path));
    return paths;
}

// Nodes that fail to open, fail the query or do not capture are skipped without a message.
std::vector<MediaDevice> ListV4l2Cameras(const std::string& folder) {
    std::vector<MediaDevice> cameras;
    for (const std::string& path : ListVideoNodes(folder)) {
        MediaDevice device;
        if (ProbeNode(path, device)) cameras.push_back(std::move(device));
    }
    return cameras;
}

}  // namespace platform
