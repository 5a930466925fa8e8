#pragma once
// The Windows Media (ASF) writer of a capture graph: which file to write and
// the profile to encode with. Plain configuration; the graph writes the file
// while it runs (CaptureGraph) and finishes it when it stops.
//
// Configured on one thread before the graph first runs; the graph takes a
// copy of the configuration each time it leaves the stopped state.

#include <optional>
#include <string>

#include "platform/media/media_result.h"
#include "platform/media/wm_profile.h"

namespace platform {

class AsfWriter {
public:
    // The output file; an existing file is replaced when the graph runs.
    // kMediaInvalidArg for an empty name.
    MediaResult SetFileName(const std::string& path);
    const std::string& FileName() const { return fileName_; }

    // The profile to encode with. kMediaInvalidArg when the profile has no
    // stream or a stream the stand-in cannot encode (media_encoders.h).
    MediaResult ConfigureFilterUsingProfile(const WmProfile& profile);
    const std::optional<WmProfile>& Profile() const { return profile_; }

    // Whether the file gets a seek index. FFmpeg's ASF muxer indexes video
    // key frames only, so a file without video has no index either way.
    void SetIndexMode(bool on) { indexMode_ = on; }
    bool IndexMode() const { return indexMode_; }

private:
    std::string fileName_;
    std::optional<WmProfile> profile_;
    bool indexMode_ = true;
};

}  // namespace platform
