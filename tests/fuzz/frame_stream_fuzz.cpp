// Reads arbitrary bytes as the capture server's frame stream. The first byte
// chooses how the rest is split into receives; the reader must return whole
// messages whose payloads match their announced sizes, report larger ones as
// skipped without a payload, then end cleanly.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/protocol_reader.h"

namespace {

class SplitSource : public common::StreamSource {
public:
    SplitSource(const uint8_t* data, size_t size, size_t chunk) : data_(data), size_(size), chunk_(chunk) {}
    ptrdiff_t Receive(uint8_t* buffer, size_t size) override {
        if (pos_ == size_) return 0;
        const size_t n = std::min({size, size_ - pos_, chunk_});
        std::copy_n(data_ + pos_, n, buffer);
        pos_ += n;
        return static_cast<ptrdiff_t>(n);
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t chunk_;
    size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    SplitSource source(data + 1, size - 1, 1 + data[0] % 64);
    // Small bounds keep each run fast and make the skipping of larger
    // messages easy to reach; the checks are the same as at full size.
    common::ProtocolReader reader(source, common::ProtocolReader::Limits{4096, 4096, 4096});
    common::FrameMessage message;
    for (;;) {
        const auto status = reader.Next(message);
        if (status == common::ProtocolReader::Status::Skipped) {
            if (!message.payload.empty() || message.skippedSize == 0) std::abort();
            continue;
        }
        if (status != common::ProtocolReader::Status::Message) break;
        switch (message.type) {
        case common::ServerMessage::ScreenFrame:
            if (message.payload.size() != message.record.size) std::abort();
            if (message.record.data != message.payload.data()) std::abort();
            break;
        case common::ServerMessage::CameraFrame:
        case common::ServerMessage::AudioBlock:
        case common::ServerMessage::EndOfStream:
            break;
        default:
            std::abort();  // skipped types are never reported
        }
        // Touch every payload byte so that a short buffer shows.
        volatile uint8_t sum = 0;
        for (uint8_t byte : message.payload) sum = static_cast<uint8_t>(sum + byte);
        (void)sum;
    }
    return 0;
}
