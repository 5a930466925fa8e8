#include "common/payload_buffer.h"

namespace common {

bool PayloadBuffer::Read(RecordingFile& source, tagINDEX& record) {
    if (uint64_t{record.offset} + record.size > fileLength_) return false;
    if (bytes_.size() < record.size) bytes_.resize(record.size);
    record.data = bytes_.data();
    return source.ReadPayload(record, bytes_.size());
}

std::string UnreadablePayload(const RecordingFile& source, RecordingFile::Position position) {
    const tagINDEX& record = source.records()[position];
    return "cannot read the payload of record " + std::to_string(position) + " (" + std::to_string(record.size) +
           " bytes at " + std::to_string(record.offset) + ") from " + source.path();
}

}  // namespace common
