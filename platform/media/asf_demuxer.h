#pragma once
// AsfDemuxer: libavformat's ASF demuxer over a ReadStream, read from the
// stream's first byte. It yields the samples of the file's streams with the
// fields the sample table keeps. Private to the media stand-in; FFmpeg stays
// in asf_demuxer.cpp. One thread at a time.
//
// Sample times: libavformat gives each sample its stored time less the
// header's preroll, a 32-bit number of milliseconds that lies below 0 when
// a file's preroll exceeds its first samples' times. The demuxer takes it as
// a signed 32-bit number (so it never wraps to some 49 days) and adds the
// time lead (100 ns) that puts the time line's start at 0; a sample that
// still lies before 0 is passed over.

#include <cstdint>
#include <memory>

#include "platform/media/av_handles.h"
#include "platform/media/av_io.h"
#include "platform/media/media_result.h"
#include "platform/media/sample_table.h"

struct AVStream;

namespace platform {

class ReadStream;

class AsfDemuxer {
public:
    // Reads the file's header. Null, with `result` set, when the stream
    // cannot be read from its start or holds no ASF file.
    static std::unique_ptr<AsfDemuxer> Open(ReadStream& stream, MediaResult& result);
    ~AsfDemuxer();

    // The time lead added to every sample's time, and to every time sought
    // taken off again; 0 at open.
    void SetTimeLead(uint64_t lead) { lead_ = lead; }
    uint64_t TimeLead() const { return lead_; }

    int StreamCount() const;
    const AVStream* Stream(int index) const;

    // Reads the next sample that belongs to a stream and has a time into
    // `packet`; `sample` gets its fields (duration 0). False at the end of
    // the data, on a read error, or when the demuxer stops advancing.
    bool Next(AVPacket* packet, SampleEntry& sample);
    // Moves to where the file's index (or the demuxer's search) places
    // `time` of the stream, which may lie a long way before it, or after it
    // in a damaged file. False when the demuxer cannot seek.
    bool SeekBefore(int streamIndex, uint64_t time);

private:
    AsfDemuxer() = default;

    IoContextPtr io_;  // outlives the demuxer, which reads through it
    InputContextPtr context_;
    uint64_t lead_ = 0;
    int64_t lastPosition_ = -1;
    int stalls_ = 0;
};

}  // namespace platform
