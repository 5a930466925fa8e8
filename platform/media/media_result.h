#pragma once
// Result codes of the media stand-in. They keep the numbers of the original
// platform's COM and Windows Media calls, because the recorder's own
// functions return them and callers compare against them.

#include <cstdint>

namespace platform {

using MediaResult = int32_t;

constexpr MediaResult kMediaOk = 0;
constexpr MediaResult kMediaFail = static_cast<int32_t>(0x80004005u);
constexpr MediaResult kMediaPointer = static_cast<int32_t>(0x80004003u);
constexpr MediaResult kMediaOutOfMemory = static_cast<int32_t>(0x8007000Eu);
constexpr MediaResult kMediaInvalidArg = static_cast<int32_t>(0x80070057u);
constexpr MediaResult kMediaUnexpected = static_cast<int32_t>(0x8000FFFFu);
// No installed audio codec offers the format asked for.
constexpr MediaResult kMediaAudioCodecNotInstalled = static_cast<int32_t>(0xC00D0BC2u);
// No installed video codec has the FourCC asked for.
constexpr MediaResult kMediaVideoCodecNotInstalled = static_cast<int32_t>(0xC00D0BC4u);
// A profile's stream, a device or a file cannot be used by the graph.
constexpr MediaResult kMediaCannotConnect = static_cast<int32_t>(0x80040217u);
constexpr MediaResult kMediaWrongState = static_cast<int32_t>(0x80040227u);

constexpr bool MediaSucceeded(MediaResult result) { return result >= 0; }

}  // namespace platform
