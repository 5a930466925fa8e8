// URL mode of RecordingFile: a recording read over HTTP with range requests.
// Not available yet: opening a URL fails and nothing is fetched.
#include "common/recording_file.h"

#include "platform/base/debug_output.h"

namespace common {

bool RecordingFile::OpenUrl() {
    platform::DebugOutput("RecordingFile: opening a recording by URL is not available: " + path_);
    return false;
}

bool RecordingFile::LoadIndexUrl() { return false; }

bool RecordingFile::ReadPayloadUrl(tagINDEX&) { return false; }

}  // namespace common
