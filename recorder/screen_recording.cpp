#include "recorder/screen_recording.h"

#include "platform/base/debug_output.h"

namespace recorder {

bool ScreenRecording::Finalise() {
    if (finalised_.exchange(true)) return false;
    if (!file_.Close()) platform::DebugOutput("recorder: the recording could not be finalised");
    return true;
}

}  // namespace recorder
