#pragma once
// CaptureSource: a run's local capture source as the control loop gets it
// (capture_source_factory.h in the program, fakes in tests).

#include "common/cap_base.h"
#include "recorder/capture_settings.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace recorder {

// A local capture source and the size of the largest picture its grabs
// deliver (the screen's, or a card's frame): the capture buffer and the
// frame buffer are sized from it. `cancelled` with no source: the start
// gave up because the run is to end; that is no failure.
struct CaptureSource {
    std::unique_ptr<common::CapBase> source;
    int32_t width = 0;
    int32_t height = 0;
    bool cancelled = false;
};

// Asked, without blocking, while a source waits to start: true when the
// start should give up (a stop or quit is queued).
using StartCancelled = std::function<bool()>;

// Makes the run's local capture source from the settings. An empty source
// that is not cancelled fails the start; a source that cannot be
// constructed throws platform::TextError with the text to show.
using CaptureSourceFactory = std::function<CaptureSource(const CaptureSettings&, const StartCancelled&)>;

}  // namespace recorder
