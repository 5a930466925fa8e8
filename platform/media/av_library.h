#pragma once
// One-time set-up of FFmpeg for the process: registers the capture devices
// (libavdevice) and routes FFmpeg's warnings and errors to the debug output.
// Safe from any thread; every entry point of the media stand-in calls it.

namespace platform {

void EnsureMediaLibraries();

}  // namespace platform
