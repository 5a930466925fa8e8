#include "recorder/screen_recording.h"

#include "platform/base/debug_output.h"

namespace recorder {

bool ScreenRecording::Append(common::tagINDEX& record) {
    if (file_.Append(record)) return true;
    if (!appendFailed_ && log_) {
        log_->Write("the screen recording cannot take another frame: %s", file_.AppendFailure().c_str());
    }
    appendFailed_ = true;
    return false;
}

bool ScreenRecording::Finalise() {
    if (finalised_.exchange(true)) return false;
    if (!file_.Close()) platform::DebugOutput("recorder: the recording could not be finalised");
    return true;
}

}  // namespace recorder
