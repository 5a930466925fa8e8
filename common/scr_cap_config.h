#pragma once
// ScrCapConfig: the configuration record every capture source receives
// through CapBase::SetConfig and copies whole. The recorder fills it from its
// settings, the capture server with constants. Field order is the system's
// (`top` before `left`).

#include <cstdint>

namespace common {

struct ScrCapConfig {
    // ScrCap: grab straight into the caller's buffer and report screen
    // coordinates, without cropping to the capture area.
    bool direct = false;
    int32_t fps = 0;      // the caller's loop rate; read by no source
    int32_t top = 0;      // capture area, screen pixels
    int32_t left = 0;
    int32_t quality = 0;  // the caller's JPEG quality; read by no source
    int32_t width = 0;    // capture area size, pixels
    int32_t height = 0;
    // A changed rectangle covering more than this percentage of the capture
    // area makes the grab a full one.
    int32_t fullThresholdPercent = 0;
    // A change more than this many seconds after the last full grab makes
    // the grab a full one.
    int32_t fullPeriodSeconds = 0;
    // ScrCap grabs through the second screen-capture library; false in
    // every program of the suite.
    bool useSecondLibrary = false;
};

}  // namespace common
