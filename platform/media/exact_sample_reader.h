#pragma once
// ExactSampleReader: reads the sample of any entry of a sample table,
// exactly that one. libavformat's ASF seeking is approximate (by time it
// lands up to a key-frame distance early, or late in a damaged file; by byte
// it resynchronises by guesswork), so the reader seeks early, reads forward
// to the entry, and identifies each sample on the way by its table fields.
// When the demuxer passes the entry over or gives a sample the table does
// not know, it starts again from the file's first byte, from where every
// sample comes as the table's scan saw it. Private to the media stand-in;
// one thread at a time.

#include <cstddef>
#include <memory>

#include "platform/media/asf_demuxer.h"
#include "platform/media/sample_table.h"

namespace platform {

class ReadStream;

class ExactSampleReader {
public:
    // `stream` and `table` must outlive the reader; `demuxer` reads
    // `stream` and may stand anywhere; `seekStream` is the stream index to
    // seek by (the one the file indexes: video), or -1 never to seek.
    ExactSampleReader(ReadStream& stream, const SampleTable& table, std::unique_ptr<AsfDemuxer> demuxer,
                      int seekStream);
    ~ExactSampleReader();

    // Reads entry `index` into `packet`. Reading entries in rising order
    // reads the file once. False when the file does not give the sample.
    bool Read(size_t index, AVPacket* packet);

private:
    // Reads on until entry `index` comes (true) or cannot come any more.
    bool ReadForward(size_t index, AVPacket* packet);
    bool Restart();

    ReadStream& stream_;
    const SampleTable& table_;
    std::unique_ptr<AsfDemuxer> demuxer_;
    int seekStream_;
    size_t next_ = 0;     // the entry the demuxer gives next, when known_
    bool known_ = false;  // false after a seek, until a sample is identified
};

}  // namespace platform
