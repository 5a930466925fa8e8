#pragma once
// ScreenRecording: the run's recording file (Screen.kvd), created at the
// first start and finalised exactly once, by whichever thread ends the run
// (the capture thread on a grab error, the main thread at stop).
//
// Threads: Create on the main thread before the capture thread starts;
// Append on the capture thread only; Finalise from either, once the other
// no longer appends (the capture thread finalises and ends; the main thread
// finalises after joining it).

#include "common/recording_file.h"
#include "common/tag_index.h"

#include <atomic>
#include <string>

namespace recorder {

class ScreenRecording {
public:
    explicit ScreenRecording(std::string path) : file_(std::move(path), common::RecordingFile::Create) {}

    // Creates (or truncates) the file; false when it cannot be created.
    bool Create() { return file_.Open(); }
    // Appends one record and its payload; false when nothing was recorded.
    bool Append(common::tagINDEX& record) { return file_.Append(record); }
    // Finalises and closes the file the first time; later calls do nothing.
    // True when this call finalised it.
    bool Finalise();
    bool Finalised() const { return finalised_.load(); }

private:
    common::RecordingFile file_;
    std::atomic<bool> finalised_{false};
};

}  // namespace recorder
