#include "recorder/ky_vga_cap.h"

#include "platform/base/byte_order.h"
#include "platform/base/text_error.h"
#include "platform/base/tick.h"
#include "recorder/capture_start_cancelled.h"

#include <cstdio>

namespace recorder {
namespace {

constexpr uint32_t kHeaderSize = 12;
constexpr int kCardIndex = 0;
// The set-up block's first two words, as the card's firmware expects them.
constexpr uint32_t kSetupWord0 = 1;
constexpr uint32_t kSetupWord1 = 25;

}  // namespace

KyVGACap::KyVGACap(const std::filesystem::path& firmwareFolder, const std::function<bool()>& cancelled,
                   common::LogFile* log)
    : log_(log) {
    // Every failure below leaves through a throw: device_ closes the card.
    if (device_.Open(kCardIndex) != 0) throw platform::TextError(kOpenFailed);
    if (device_.Load((firmwareFolder / kFirmwareName).string()) != 0) throw platform::TextError(kLoadFailed);
    uint32_t block[3] = {kSetupWord0, kSetupWord1, 0};
    if (device_.Setup(kSetupTimeoutMs, block) != 0) throw platform::TextError(kSetupFailed);

    for (auto& buffer : buffers_) buffer = std::make_unique<uint8_t[]>(kReadBufferSize);
    WaitForSource(cancelled);

    // The second of two reads tells the frame size; a card that delivers
    // no whole frame cannot be recorded.
    uint8_t* buffer = buffers_[current_].get();
    device_.Read(buffer, kReadBufferSize);
    const auto [width, height] = WholeFrameSize(buffer, device_.Read(buffer, kReadBufferSize));
    if (width == 0) throw platform::TextError(kOpenFailed);
    SetFrameSize(width, height);
    SetCurrentFrame(buffer + kHeaderSize);
}

KyVGACap::~KyVGACap() = default;

void KyVGACap::WaitForSource(const std::function<bool()>& cancelled) {
    for (;;) {
        // Only a status the card reported counts; a failed poll is no
        // source.
        uint32_t status = 0;
        if (device_.CheckSource(&status) != 0) status = 0;
        if (status == kSourcePresent) return;
        if (cancelled && cancelled()) throw CaptureStartCancelled();
        platform::SleepMs(kSourcePollMs);
        std::fprintf(stderr, "NO vga source, status=%08x\n", status);
    }
}

std::pair<int32_t, int32_t> KyVGACap::WholeFrameSize(const uint8_t* buffer, uint32_t delivered) {
    if (delivered < kHeaderSize) return {0, 0};
    const uint32_t width = platform::ReadLe32(buffer);
    const uint32_t height = platform::ReadLe32(buffer + 4);
    // Each side is bounded first, so that the product cannot overflow.
    if (width == 0 || height == 0 || width > kMaxFrameBytes || height > kMaxFrameBytes) return {0, 0};
    const uint64_t frameBytes = uint64_t{width} * height * kBytesPerPixel;
    if (frameBytes > kMaxFrameBytes || kHeaderSize + frameBytes > delivered) return {0, 0};
    return {static_cast<int32_t>(width), static_cast<int32_t>(height)};
}

void KyVGACap::NoteSize(std::pair<int32_t, int32_t> size) {
    if (size == std::pair{Width(), Height()}) {
        noted_ = {0, 0};
        return;
    }
    if (size.first == 0 || size == noted_) return;  // no whole frame, or told already
    noted_ = size;
    char line[256];
    std::snprintf(line, sizeof line,
                  "the capture card's picture changed from %dx%d to %dx%d: its frames are not recorded until it is "
                  "%dx%d again, and the recording stays on its last picture",
                  Width(), Height(), size.first, size.second, Width(), Height());
    std::fprintf(stderr, "%s\n", line);
    if (log_) log_->Write("%s", line);
}

bool KyVGACap::AcquireFrame() {
    const int spare = 1 - current_;
    uint8_t* buffer = buffers_[spare].get();
    const auto size = WholeFrameSize(buffer, device_.Read(buffer, kReadBufferSize));
    NoteSize(size);
    if (size != std::pair{Width(), Height()}) return false;
    current_ = spare;
    SetCurrentFrame(buffer + kHeaderSize);
    return true;
}

}  // namespace recorder
