#pragma once
// One-time registration of FFmpeg's capture devices (libavdevice: V4L2,
// ALSA, X11) for the capture paths, besides EnsureMediaLibraries. Kept apart
// from it so that programs which only read and write files (the cutter)
// neither link nor load libavdevice and the hundred-odd libraries it pulls
// in: loading them takes a large part of a short program's run.
// Safe from any thread.

namespace platform {

void EnsureCaptureDevices();

}  // namespace platform
