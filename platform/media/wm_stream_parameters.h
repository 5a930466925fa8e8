#pragma once
// Between the profile model and FFmpeg's stream parameters: the stream
// configuration that a demuxed ASF stream's header gives (reading), and the
// parameters a stream is written with when its compressed samples pass
// through unchanged (writing). Private to the media stand-in.

#include "platform/media/wm_profile.h"

struct AVStream;
struct AVCodecParameters;

namespace platform {

// The configuration of one stream of an opened ASF demuxer: its number
// (the ASF stream number), type, bit rate and format block as the header
// gives them. FFmpeg keeps no average frame time and no video bit rate from
// the header's extended objects; those stay 0 for the caller to fill. False
// for what is no stream of the file (an attached picture).
bool StreamConfigFromAvStream(const AVStream* stream, WmStreamConfig& config);

// Fills the empty `parameters` so that samples of `config` can be written
// as they are. False when the configuration has no audio or video format.
// Throws std::bad_alloc when FFmpeg has no memory.
bool FillCodecParameters(const WmStreamConfig& config, AVCodecParameters* parameters);

}  // namespace platform
