#pragma once
// ScreenRecording: the run's recording file (Screen.kvd), created at the
// first start and finalised exactly once, by whichever thread ends the run
// (the capture or receive thread on a failure, the main thread at stop).
//
// A frame that cannot be appended (disk full, the file size limit, the
// 2 GiB limit of the format, a full index) leaves the recording cut short:
// the first such failure is logged with its reason, and the appending
// thread then ends the recording through its failure path.
//
// Threads: Create on the main thread before the worker thread starts;
// Append on the worker thread only; Finalise from either, once the other
// no longer appends (a failing worker finalises and appends no more; the
// main thread finalises after joining it).

#include "common/log_file.h"
#include "common/recording_file.h"
#include "common/tag_index.h"

#include <atomic>
#include <string>

namespace recorder {

class ScreenRecording {
public:
    // `log` may be null (nothing is logged).
    explicit ScreenRecording(std::string path, common::LogFile* log = nullptr)
        : file_(std::move(path), common::RecordingFile::Create), log_(log) {}

    // Creates (or truncates) the file; false when it cannot be created.
    bool Create() { return file_.Open(); }
    // Appends one record and its payload; false when nothing was recorded.
    bool Append(common::tagINDEX& record);
    // Finalises and closes the file the first time; later calls do nothing.
    // True when this call finalised it.
    bool Finalise();
    bool Finalised() const { return finalised_.load(); }

private:
    common::RecordingFile file_;
    common::LogFile* log_;
    bool appendFailed_ = false;  // worker thread only
    std::atomic<bool> finalised_{false};
};

}  // namespace recorder
