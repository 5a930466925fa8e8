/*
 * Implements the profile model's few behaviours: a stream configuration that accepts only media
 * types of its own major type, and a profile that creates, appends, replaces and finds streams.
 * CreateNewStream gives a stream outside the profile; the caller numbers it and passes it to
 * AddStream, and later edits go through ReconfigStream.
 */
#include "platform/media/wm_profile.h"

#include <algorithm>

namespace platform {

MediaResult WmStreamConfig::SetMediaType(const WmMediaType& type) {
    if (type.majorType != streamType) return kMediaInvalidArg;
    mediaType = type;
    return kMediaOk;
}

WmStreamConfig WmProfile::CreateNewStream(WmMajorType type) const {
    WmStreamConfig stream;
    stream.streamType = type;
    stream.mediaType.majorType = type;
    return stream;
}

MediaResult WmProfile::AddStream(const WmStreamConfig& stream) {
    // A fresh stream from CreateNewStream has number 0, so it must be numbered before it can be
    // added.
    if (stream.streamNumber < 1 || stream.streamNumber > 63) return kMediaInvalidArg;
    const bool taken = std::any_of(streams.begin(), streams.end(),
                                   [&](const WmStreamConfig& s) { return s.streamNumber == stream.streamNumber; });
    if (taken) return kMediaInvalidArg;
    streams.push_back(stream);
    return kMediaOk;
}

MediaResult WmProfile::ReconfigStream(const WmStreamConfig& stream) {
    // Matches by number alone and replaces the whole configuration, type included.
    for (WmStreamConfig& existing : streams) {
        if (existing.streamNumber == stream.streamNumber) {
            existing = stream;
            return kMediaOk;
        }
    }
    return kMediaInvalidArg;
}

const WmStreamConfig* WmProfile::FindStream(WmMajorType type) const {
    for (const WmStreamConfig& stream : streams) {
        if (stream.streamType == type) return &stream;
    }
    return nullptr;
}

}  // namespace platform
