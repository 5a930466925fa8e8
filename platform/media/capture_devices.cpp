/*
 * Registers libavdevice's capture devices once per process, after the shared media libraries are
 * set up.
 */
#include "platform/media/capture_devices.h"

#include <mutex>

#include "platform/media/av_library.h"

extern "C" {
#include <libavdevice/avdevice.h>
}

namespace platform {

void EnsureCaptureDevices() {
    EnsureMediaLibraries();
    static std::once_flag once;
    std::call_once(once, [] { avdevice_register_all(); });
}

}  // namespace platform
