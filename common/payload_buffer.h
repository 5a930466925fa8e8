#pragma once
// PayloadBuffer: reads records' payloads from a local recording into one
// buffer of its own, which grows to the largest payload read. A size is
// trusted only as far as the file can hold it, so a damaged index cannot
// make it allocate more than the file's length.
//
// Used by one thread at a time.

#include <cstdint>
#include <string>
#include <vector>

#include "common/recording_file.h"
#include "common/tag_index.h"

namespace common {

class PayloadBuffer {
public:
    // fileLength: the length of the recording the payloads are read from.
    explicit PayloadBuffer(uint64_t fileLength) : fileLength_(fileLength) {}

    // Reads the `record.size` bytes at `record.offset` of `source` and points
    // `record.data` at them (valid until the next Read). False when the
    // payload reaches past the end of the file or cannot be read whole.
    bool Read(RecordingFile& source, tagINDEX& record);

private:
    uint64_t fileLength_;
    std::vector<uint8_t> bytes_;
};

// Why the payload of the record at `position` of `source` could not be read,
// in words for the user.
std::string UnreadablePayload(const RecordingFile& source, RecordingFile::Position position);

}  // namespace common
