#include "platform/card/dev_card_backend.h"

#include "platform/base/file_descriptor.h"

#include <fcntl.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstddef>
#include <string>

namespace platform::card {
namespace {

// The driver's argument block, drawn in the header. It crosses into the
// kernel as it lies in memory, so it is a struct whose layout is pinned
// below rather than bytes written field by field.
struct VgacapControl {
    uint32_t code;
    uint32_t inputLength;
    uint64_t input;
    uint32_t outputLength;
    uint32_t delivered;
    uint64_t output;
};
static_assert(sizeof(VgacapControl) == 32);
static_assert(offsetof(VgacapControl, input) == 8);
static_assert(offsetof(VgacapControl, outputLength) == 16);
static_assert(offsetof(VgacapControl, delivered) == 20);
static_assert(offsetof(VgacapControl, output) == 24);

constexpr unsigned long kVgacapIoctlControl = _IOWR('V', 0x40, VgacapControl);

class DevCardDevice : public CardDevice {
public:
    explicit DevCardDevice(FileDescriptor fd) : fd_(std::move(fd)) {}

    ControlResult Control(uint32_t code, std::span<const uint8_t> input, std::span<uint8_t> output) override {
        // The driver takes 32-bit lengths; a larger buffer is no control it
        // knows.
        if (input.size() > UINT32_MAX || output.size() > UINT32_MAX) return {EINVAL, 0};
        VgacapControl block{};
        block.code = code;
        block.inputLength = static_cast<uint32_t>(input.size());
        block.input = reinterpret_cast<uintptr_t>(input.data());
        block.outputLength = static_cast<uint32_t>(output.size());
        block.output = reinterpret_cast<uintptr_t>(output.data());
        int rc;
        do {
            rc = ::ioctl(fd_.Get(), kVgacapIoctlControl, &block);
        } while (rc < 0 && errno == EINTR);
        if (rc < 0) return {errno, 0};
        return {0, block.delivered};
    }

private:
    FileDescriptor fd_;
};

}  // namespace

DevCardBackend::DevCardBackend(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::unique_ptr<CardDevice> DevCardBackend::Open(int index, int* error) {
    const std::filesystem::path path = folder_ / ("vgacap_" + std::to_string(index));
    // An existing device only: no O_CREAT.
    FileDescriptor fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY));
    if (!fd.Valid()) {
        *error = errno;
        return nullptr;
    }
    return std::make_unique<DevCardDevice>(std::move(fd));
}

}  // namespace platform::card
