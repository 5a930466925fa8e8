/*
 * Validates and stores the writer's settings: an empty file name is refused, and a profile is kept
 * (as a copy) only when it has streams and every stream other than a script one has a media type
 * with an encoder name.
 */
#include "platform/media/asf_writer.h"

#include "platform/media/media_encoders.h"

namespace platform {

MediaResult AsfWriter::SetFileName(const std::string& path) {
    if (path.empty()) return kMediaInvalidArg;
    fileName_ = path;
    return kMediaOk;
}

MediaResult AsfWriter::ConfigureFilterUsingProfile(const WmProfile& profile) {
    if (profile.streams.empty()) return kMediaInvalidArg;
    for (const WmStreamConfig& stream : profile.streams) {
        if (stream.streamType == WmMajorType::Script) continue;  // scripts carry no media
        if (EncoderNameFor(stream.mediaType).empty()) return kMediaInvalidArg;
    }
    profile_ = profile;
    return kMediaOk;
}

}  // namespace platform
