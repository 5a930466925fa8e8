#pragma once
// PayloadBuffer: reads records' payloads from a local recording into one
// buffer of its own, which grows to the largest read. A size is trusted only
// as far as the file can hold it, so a damaged index cannot make it allocate
// more than the file's length. With a read-ahead, one read takes at least
// that many bytes, and the payloads after the one asked for (which a walk in
// file order wants next) come from memory.
//
// Used by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/recording_file.h"
#include "common/tag_index.h"

namespace common {

class PayloadBuffer {
public:
    // fileLength: the length of the recording the payloads are read from.
    explicit PayloadBuffer(uint64_t fileLength, size_t readAhead = 0)
        : fileLength_(fileLength), readAhead_(readAhead) {}

    // Points `record.data` at the `record.size` bytes at `record.offset` of
    // `source` (valid until the next Read). False when the payload reaches
    // past the end of the file or cannot be read whole.
    bool Read(RecordingFile& source, tagINDEX& record);
    // Whether Read would find `record`'s payload in memory, leaving the
    // payloads read before where they are.
    bool Holds(const tagINDEX& record) const {
        return record.offset >= start_ && uint64_t{record.offset} + record.size <= start_ + held_;
    }

private:
    uint64_t fileLength_;
    size_t readAhead_;
    std::vector<uint8_t> bytes_;
    uint64_t start_ = 0;  // bytes_ holds the file's bytes [start_, start_ + held_)
    size_t held_ = 0;
};

// Why the payload of the record at `position` of `source` could not be read,
// in words for the user.
std::string UnreadablePayload(const RecordingFile& source, RecordingFile::Position position);

}  // namespace common
