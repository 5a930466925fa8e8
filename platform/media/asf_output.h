#pragma once
// An ASF file being written by FFmpeg's muxer: streams are added from opened
// encoders, then the header is written, then packets from any thread (one
// lock), and Finish writes the trailer and closes the file.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/media/av_handles.h"

namespace platform {

class AsfOutput {
public:
    // Creates the muxer for `path`; null and `why` set on failure.
    static std::unique_ptr<AsfOutput> Create(const std::string& path, std::string& why);
    ~AsfOutput();

    // Whether encoders must put their headers out of band.
    bool WantsGlobalHeader() const;
    // Adds a stream taking the encoder's packets; returns its index.
    int AddStream(const AVCodecContext* encoder);
    // Opens the file and writes the header; false and `why` on failure.
    bool Begin(std::string& why);
    // Writes one packet of the stream's encoder (time base rescaled here).
    // Any thread. False when the muxer refused it.
    bool WritePacket(AVPacket* packet, int streamIndex);
    // Writes the trailer and closes the file; later calls do nothing.
    bool Finish();

private:
    AsfOutput() = default;

    std::mutex mutex_;
    OutputContextPtr context_;
    std::vector<const AVCodecContext*> encoders_;
    bool begun_ = false;
    bool finished_ = false;
};

}  // namespace platform
