#pragma once
// CaptureSource: a run's local capture source as the control loop gets it
// (capture_source_factory.h in the program, fakes in tests).

#include "common/cap_base.h"
#include "recorder/capture_settings.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace recorder {

// A local capture source and the screen size its grabs can fill: the
// capture buffer and the frame buffer are sized from it.
struct CaptureSource {
    std::unique_ptr<common::CapBase> source;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
};

// Makes the run's local capture source from the settings. An empty source
// fails the start; a source that cannot be constructed throws
// platform::TextError with the text to show.
using CaptureSourceFactory = std::function<CaptureSource(const CaptureSettings&)>;

}  // namespace recorder
