#pragma once
// FFmpeg encoders for the streams of a Windows Media profile.
//
// | media type | FFmpeg encoder |
// |---|---|
// | video, FourCC WMV1 | wmv1 |
// | video, FourCC WMV2 | wmv2 |
// | audio, wave format tag 0x161 | wmav2 |
//
// Video: size from the format's bitmap header, frame rate from its average
// frame duration, bit rate from the stream, a key frame at least every
// maximum key-frame spacing, 4:2:0 pictures; for WMV2, the loop filter when
// the format's codec private bytes ask for it (FFmpeg's encoder fixes the
// other coding tools). FFmpeg's WMV encoders have no counterpart of the codec
// quality setting; it stays in the profile only.
// Audio: rate and channels from the wave format, bit rate from the stream
// but at least kWmaMinimumBitrate, which is all FFmpeg's WMA encoder takes.

#include <cstdint>
#include <string>

#include "platform/media/av_handles.h"
#include "platform/media/wm_profile.h"

namespace platform {

inline constexpr uint32_t kWmaMinimumBitrate = 24000;

// The FFmpeg encoder's name for the media type; empty when there is none.
std::string EncoderNameFor(const WmMediaType& type);

// The bit rate the stream is encoded at.
uint32_t EncodedBitrate(const WmStreamConfig& stream);

// Opens the encoder for one stream; `globalHeader` when the muxer wants the
// codec's header out of band. Null and `why` set when the stream cannot be
// encoded.
CodecContextPtr OpenStreamEncoder(const WmStreamConfig& stream, bool globalHeader, std::string& why);

// Whether the pictures the stream's encoder writes decode as written under
// the codec private bytes of the stream's format (a file keeps one set for
// all pictures of a stream): for WMV2 the encoder's bytes must give the same
// coding tools (wmv2_private_bytes.h), for other codecs they must be equal.
// False, with `why`, when they differ or the encoder cannot be opened.
bool EncoderMatchesPrivateBytes(const WmStreamConfig& stream, std::string& why);

}  // namespace platform
