#include "common/payload_buffer.h"

#include <algorithm>

namespace common {

bool PayloadBuffer::Read(RecordingFile& source, tagINDEX& record) {
    const uint64_t end = uint64_t{record.offset} + record.size;
    if (end > fileLength_) return false;
    if (Holds(record)) {
        record.data = bytes_.data() + (record.offset - start_);
        return true;
    }
    const size_t want = std::max<size_t>(record.size, std::min<uint64_t>(readAhead_, fileLength_ - record.offset));
    if (bytes_.size() < want) bytes_.resize(want);
    // The block is read as one payload of that size at that offset.
    tagINDEX block;
    block.offset = record.offset;
    block.size = static_cast<uint32_t>(want);
    block.data = bytes_.data();
    held_ = 0;
    if (!source.ReadPayload(block, bytes_.size())) return false;
    start_ = record.offset;
    held_ = want;
    record.data = bytes_.data();
    return true;
}

std::string UnreadablePayload(const RecordingFile& source, RecordingFile::Position position) {
    const tagINDEX& record = source.records()[position];
    return "cannot read the payload of record " + std::to_string(position) + " (" + std::to_string(record.size) +
           " bytes at " + std::to_string(record.offset) + ") from " + source.path();
}

}  // namespace common
