// Arbitrary bytes read as a Windows Media file through a memory stream:
// open (the scan of every sample), a whole range compressed, then decoded
// video from the middle, which seeks. Nothing may crash or hang.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/media/memory_read_stream.h"
#include "platform/media/wm_sync_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::WmSyncReader reader;
    if (reader.OpenStream(std::make_unique<platform::MemoryReadStream>(data, size)) != platform::kMediaOk) return 0;
    platform::WmSample sample;
    reader.SetRange(0, 0);
    while (reader.GetNextSample(sample) == platform::kMediaOk) {
    }
    const platform::WmStreamConfig* video = reader.Profile().FindStream(platform::WmMajorType::Video);
    if (video && reader.SetReadStreamSamples(video->streamNumber, false) == platform::kMediaOk) {
        reader.SetRange(reader.Duration() / 2, 0);
        // Decoding is libavcodec's; a few pictures show the hand-over works.
        for (int i = 0; i < 32 && reader.GetNextSample(sample) == platform::kMediaOk; ++i) {
        }
    }
    return 0;
}
