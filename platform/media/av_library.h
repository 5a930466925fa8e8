#pragma once
// One-time set-up of FFmpeg for the process: routes FFmpeg's warnings and
// errors to the debug output. Safe from any thread; every entry point of the
// media stand-in calls it (the capture paths through EnsureCaptureDevices,
// capture_devices.h, which also registers the capture devices).

namespace platform {

void EnsureMediaLibraries();

}  // namespace platform
