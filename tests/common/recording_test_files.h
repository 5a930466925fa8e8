#pragma once
// Builds recording files byte by byte, independently of RecordingFile, so
// that tests can read layouts no writer of the suite produces (older layout,
// markers, deleted records, damaged headers, files cut short).

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/ijl_jpeg_lib.h"
#include "common/recording_file.h"
#include "common/tag_index.h"
#include "platform/base/byte_order.h"

namespace testfiles {

using common::RecordingFile;
using common::Rect;
using common::tagINDEX;
using Bytes = std::vector<uint8_t>;

inline constexpr Rect kFullArea{0, 0, 1024, 768};
inline constexpr Rect kOtherArea{0, 0, 800, 600};
inline constexpr Rect kPartArea{16, 32, 80, 96};

inline tagINDEX Record(uint32_t time, uint32_t size, Rect rect = kFullArea, int16_t flags = 0, int16_t type = 1) {
    tagINDEX record;
    record.type = type;
    record.flags = flags;
    record.time = time;
    record.size = size;
    record.rect = rect;
    return record;
}

// Payload bytes that tell records apart: `size` bytes counting up from `seed`.
// A record's payload as the recorder encodes it: `pixels` (BGR rows of
// `rect`'s size) as a JPEG of quality 90; empty when the codec fails.
inline Bytes EncodeJpeg(const Rect& rect, const Bytes& pixels) {
    common::IJL_JpegLib codec(90, 24);
    Bytes jpeg(common::IJL_JpegLib::MaxEncodedSize(rect.Width(), rect.Height()));
    const int size = codec.Encode(rect, pixels.data(), jpeg.data(), jpeg.size(), false);
    jpeg.resize(static_cast<size_t>(size > 0 ? size : 0));
    return jpeg;
}

inline Bytes Payload(uint32_t size, uint8_t seed) {
    Bytes bytes(size);
    for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i);
    return bytes;
}

class RecordingBytes {
public:
    // The current layout, finalised unless told otherwise, or the older one.
    static RecordingBytes Current() { return RecordingBytes(false); }
    static RecordingBytes Older() { return RecordingBytes(true); }

    // Appends an index record; its payload goes to the next data offset,
    // which becomes the record's offset.
    RecordingBytes& Add(tagINDEX record, const Bytes& payload = {}) {
        record.offset = dataStart() + static_cast<uint32_t>(data_.size());
        Slot slot{};
        common::index_record::Encode(record, slot.data());
        slots_.push_back(slot);
        data_.insert(data_.end(), payload.begin(), payload.end());
        return *this;
    }
    // Appends `count` slots that still hold the '0' fill.
    RecordingBytes& AddUnwritten(int count) {
        Slot slot;
        slot.fill(RecordingFile::kFillByte);
        slots_.insert(slots_.end(), count, slot);
        return *this;
    }
    // Raw bytes for the data area (after the payloads added so far).
    RecordingBytes& AddData(const Bytes& bytes) {
        data_.insert(data_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    RecordingBytes& Header(uint32_t word) {
        header_ = word;
        headerSet_ = true;
        return *this;
    }
    RecordingBytes& Unfinalised() { return Header(common::index_record::kUnwritten); }

    uint32_t dataStart() const { return older_ ? RecordingFile::kOlderIndexEnd : RecordingFile::kDataStart; }

    Bytes Build() const {
        Bytes bytes(dataStart(), RecordingFile::kFillByte);
        const uint32_t first = older_ ? 0 : RecordingFile::kHeaderSize;
        for (size_t i = 0; i < slots_.size(); ++i) std::copy(slots_[i].begin(), slots_[i].end(), bytes.begin() + first + 32 * i);
        if (!older_) {
            const uint32_t word = headerSet_ ? header_ : RecordingFile::kHeaderSize + 32 * static_cast<uint32_t>(slots_.size());
            platform::WriteLe32(bytes.data(), word);
        }
        bytes.insert(bytes.end(), data_.begin(), data_.end());
        return bytes;
    }

private:
    using Slot = common::index_record::Bytes;
    explicit RecordingBytes(bool older) : older_(older) {}

    bool older_;
    bool headerSet_ = false;
    uint32_t header_ = 0;
    std::vector<Slot> slots_;
    Bytes data_;
};

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline uint32_t HeaderWordOf(const Bytes& bytes) { return bytes.size() >= 4 ? platform::ReadLe32(bytes.data()) : 0; }

}  // namespace testfiles
