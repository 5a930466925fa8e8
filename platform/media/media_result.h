#pragma once
// Result codes of the media stand-in. They keep the numbers of the original
// platform's COM and Windows Media calls, because the recorder's own
// functions return them and callers compare against them.

#include <cerrno>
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

constexpr MediaResult kMediaNotImplemented = static_cast<int32_t>(0x80004001u);
// The system's errors for a missing file and a refused access (the
// platform's HRESULT form of ERROR_FILE_NOT_FOUND and ERROR_ACCESS_DENIED).
constexpr MediaResult kMediaFileNotFound = static_cast<int32_t>(0x80070002u);
constexpr MediaResult kMediaAccessDenied = static_cast<int32_t>(0x80070005u);
// The data is not a Windows Media (ASF) file the reader can use.
constexpr MediaResult kMediaInvalidData = static_cast<int32_t>(0xC00D002Fu);
// A synchronous reader has delivered the last sample of its range.
constexpr MediaResult kMediaNoMoreSamples = static_cast<int32_t>(0xC00D0BCFu);

constexpr bool MediaSucceeded(MediaResult result) { return result >= 0; }

// The result for a failed system call's errno: missing files and refused
// access keep the platform's codes, anything else is kMediaFail.
constexpr MediaResult MediaResultFromErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return kMediaFileNotFound;
        case EACCES:
        case EPERM:
            return kMediaAccessDenied;
        case ENOMEM:
            return kMediaOutOfMemory;
        default:
            return kMediaFail;
    }
}

}  // namespace platform
