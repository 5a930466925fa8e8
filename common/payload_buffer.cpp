#include "common/payload_buffer.h"

namespace common {

bool PayloadBuffer::Read(RecordingFile& source, tagINDEX& record) {
    if (uint64_t{record.offset} + record.size > fileLength_) return false;
    if (bytes_.size() < record.size) bytes_.resize(record.size);
    record.data = bytes_.data();
    return source.ReadPayload(record, bytes_.size());
}

}  // namespace common
