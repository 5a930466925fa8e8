#pragma once
// An ASF file being written by FFmpeg's muxer: streams are added (from
// opened encoders, or from a profile's stream whose compressed samples pass
// through), then the header is written, then packets from any thread (one
// lock), and Finish writes the trailer and closes the file.
//
// The muxer writes through a descriptor of ours, so no file name reaches
// FFmpeg's protocols. It numbers the streams 1, 2, ... in the order they
// were added, writes its own codec list, indexes video key frames once a
// second, and clears the key-frame bits of audio. Each stream's packet
// times must rise (in the muxer's milliseconds): a packet that would not is
// dropped here and counted, never given to the muxer, which would refuse it.
// A write to the file that fails (a full disk, the file size limit) is not
// a drop: the first one is kept as the output's write failure, and no
// packet is taken after it.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/file_descriptor.h"
#include "platform/media/av_handles.h"
#include "platform/media/av_io.h"
#include "platform/media/wm_profile.h"

namespace platform {

class AsfOutput {
public:
    // A muxer that creates (or replaces) the file at `path` when Begin runs.
    // Null and `why` set on failure.
    static std::unique_ptr<AsfOutput> Create(const std::string& path, std::string& why);
    // A muxer writing into `file`, which the caller opened for writing. A
    // descriptor that cannot seek (a pipe) gets a header without duration.
    static std::unique_ptr<AsfOutput> Create(FileDescriptor file, std::string& why);
    ~AsfOutput();

    // Whether encoders must put their headers out of band.
    bool WantsGlobalHeader() const;
    // Adds a stream taking the encoder's packets, timed in the encoder's
    // time base; returns its index.
    int AddStream(const AVCodecContext* encoder);
    // Adds a stream taking packets timed in milliseconds: with the
    // encoder's parameters when one is given, else with `stream`'s format
    // (samples passed through as they are). Returns its index, or -1 when
    // the stream has no audio or video format.
    int AddMillisecondStream(const WmStreamConfig& stream, const AVCodecContext* encoder);
    // Opens the file when it was named and writes the header; false and
    // `why` on failure.
    bool Begin(std::string& why);
    // Writes one packet of the stream (time base rescaled here). Any thread.
    // False when it was dropped (not begun, finished, a time that does not
    // rise, or the muxer refused it) or a write to the file failed.
    bool WritePacket(AVPacket* packet, int streamIndex);
    // Hands the bytes of finished data packets to the file; neither pads
    // nor closes the data packet being filled. False when that write failed.
    bool Flush();
    // Writes the trailer and closes the file; later calls do nothing. False
    // when the trailer, the file's last bytes or its closing failed, or an
    // earlier write did.
    bool Finish();
    // Packets dropped by WritePacket so far.
    uint64_t DroppedPackets() const;
    // What failed first in writing the file, with the system's error
    // ("writing the data failed: No space left on device"); empty while
    // every write succeeded.
    std::string WriteFailure() const;

private:
    struct TimeBase {
        int num = 1;
        int den = 1000;
    };

    AsfOutput() = default;
    static std::unique_ptr<AsfOutput> Make(std::string& why);
    // Keeps `what` failed with the I/O context's error as the write failure
    // when it is the first; true when the context holds an error.
    bool NoteIoError(const char* what);
    void NoteFailure(const std::string& failure);

    mutable std::mutex mutex_;
    std::string path_;
    FileDescriptor file_;
    IoContextPtr io_;  // outlives the muxer's use of it
    OutputContextPtr context_;
    std::vector<TimeBase> timeBases_;  // what each stream's packets are timed in
    std::vector<int64_t> lastTimes_;   // each stream's last written time (muxer's base)
    uint64_t dropped_ = 0;
    std::string failure_;
    bool begun_ = false;
    bool finished_ = false;
};

}  // namespace platform
