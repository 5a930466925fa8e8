#pragma once
// WmWriter: writes one Windows Media (ASF) file from a profile, the writer
// of the original platform on AsfOutput. Each profile stream is one input,
// in profile order. An input takes compressed samples, which pass through
// unchanged, or decoded pictures (video only, the default for video), which
// it encodes with the profile stream's codec (OpenStreamEncoder).
//
// Order of use: SetProfile, SetInputCompressed, SetOutput, BeginWriting,
// samples, EndWriting (the destructor ends writing too). Times are 100-ns
// units; the file keeps milliseconds. Each stream's times must rise: a
// sample whose time would not is dropped and counted (kMediaFail), and a
// dropped picture never reaches the encoder. A write to the file that fails
// is no drop: it fails that call and every later one (kMediaFail), and
// WriteFailure says what failed. FFmpeg's muxer numbers the
// file's streams 1, 2, ... in profile order, whatever numbers the profile
// gives them. One thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/file_descriptor.h"
#include "platform/media/media_result.h"
#include "platform/media/wm_profile.h"
#include "platform/media/wm_sample.h"

namespace platform {

class AsfOutput;

class WmWriter {
public:
    WmWriter();
    ~WmWriter();
    WmWriter(const WmWriter&) = delete;
    WmWriter& operator=(const WmWriter&) = delete;

    // kMediaInvalidArg when the profile has no stream, or one that is not
    // audio or video with its format; kMediaWrongState once writing began.
    MediaResult SetProfile(const WmProfile& profile);
    uint32_t InputCount() const;
    // Compressed samples as they come, or decoded pictures to encode
    // (kMediaInvalidArg for an audio input: audio is taken compressed).
    MediaResult SetInputCompressed(uint32_t input, bool compressed);
    // Writes into `file`, which the caller opened for writing (seekable, so
    // that the header gets its duration and sizes at the end).
    MediaResult SetOutput(FileDescriptor file);
    // Opens the encoders and writes the header. kMediaWrongState without a
    // profile or output; kMediaFail when an encoder or the header fails.
    MediaResult BeginWriting();

    // A compressed sample of the stream with that number, lasting
    // `duration`. kMediaInvalidArg for an unknown stream or a decoded
    // sample; kMediaWrongState while not writing; kMediaFail when dropped.
    MediaResult WriteStreamSample(uint16_t streamNumber, uint64_t time, uint64_t duration, uint32_t flags,
                                  const WmSample& sample);
    // A sample for input `input`: a decoded picture for an input that
    // encodes, a compressed sample for one that passes samples through.
    MediaResult WriteSample(uint32_t input, uint64_t time, uint32_t flags, const WmSample& sample);
    // Hands finished data packets to the file; pads or closes none.
    // kMediaFail when a write to the file failed.
    MediaResult Flush();
    // Drains the encoders, writes the trailer and closes the file. kMediaOk
    // when nothing was being written; kMediaFail when the file's end could
    // not be written or closed, or an earlier write to it failed.
    MediaResult EndWriting();

    // Samples dropped since BeginWriting (also after EndWriting).
    uint64_t DroppedSamples() const;
    // What failed first in writing the file since BeginWriting, with the
    // system's error (also after EndWriting); empty while nothing failed.
    std::string WriteFailure() const;

private:
    struct Input;

    MediaResult WritePassThrough(Input& input, uint64_t time, uint64_t duration, uint32_t flags,
                                 const WmSample& sample);
    MediaResult Encode(Input& input, uint64_t time, const WmSample& sample);
    bool WriteEncoded(Input& input);

    std::vector<Input> inputs_;
    FileDescriptor file_;
    std::unique_ptr<AsfOutput> output_;
    uint64_t droppedPictures_ = 0;  // and, once ended, the output's drops
    std::string failure_;           // once ended or failed to begin
};

}  // namespace platform
