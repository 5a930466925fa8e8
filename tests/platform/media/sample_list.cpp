/*
 * Reads a Windows Media file fully into memory and walks every sample through the sync reader,
 * either as a list of stream, millisecond time, key flag and bytes, or as each sample's end time.
 * Both listings share the opening step and give an empty list when it fails, so an unreadable file
 * and an empty one look alike.
 */
#include "tests/platform/media/sample_list.h"

#include <fstream>
#include <iterator>

#include "platform/media/memory_read_stream.h"
#include "platform/media/wm_sync_reader.h"

namespace mediatest {

std::ostream& operator<<(std::ostream& out, const ListedSample& sample) {
    return out << "{stream " << sample.number << ", " << sample.ms << " ms, key " << sample.key << ", "
               << sample.bytes.size() << " bytes}";
}

namespace {

// A missing file yields an empty byte vector, so whether this succeeds is left to the reader's
// result.
bool Open(const std::filesystem::path& file, platform::WmSyncReader& reader) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return reader.OpenStream(std::make_unique<platform::MemoryReadStream>(std::move(bytes))) == platform::kMediaOk;
}

}  // namespace

std::vector<ListedSample> ListSamples(const std::filesystem::path& file) {
    platform::WmSyncReader reader;
    if (!Open(file, reader)) return {};
    // May be null for a file without video, in which case no sample is marked key.
    const platform::WmStreamConfig* video = reader.Profile().FindStream(platform::WmMajorType::Video);
    std::vector<ListedSample> samples;
    platform::WmSample sample;
    while (reader.GetNextSample(sample) == platform::kMediaOk) {
        const bool isVideo = video && sample.streamNumber == video->streamNumber;
        // Times go from 100 ns units to milliseconds, e.g. 4,000,000 becomes 400; the key flag is
        // only kept for the video stream, so audio clean points never affect comparisons, and the
        // bytes are copied out of the reused sample.
        samples.push_back({sample.streamNumber, static_cast<int64_t>(sample.time / 10'000),
                           isVideo && (sample.flags & platform::kWmSampleCleanPoint),
                           std::vector<uint8_t>(sample.Data(), sample.Data() + sample.Size())});
    }
    return samples;
}

std::vector<uint64_t> ListSampleEnds(const std::filesystem::path& file) {
    platform::WmSyncReader reader;
    if (!Open(file, reader)) return {};
    std::vector<uint64_t> ends;
    platform::WmSample sample;
    while (reader.GetNextSample(sample) == platform::kMediaOk) ends.push_back(sample.time + sample.duration);
    return ends;
}

}  // namespace mediatest
