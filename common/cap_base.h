#pragma once
// CapBase: the one interface through which the recorder's capture thread and
// the capture server's screen thread obtain pictures. Configure a source once
// (SetConfig, before the first grab), then grab repeatedly; sources are
// always deleted through a CapBase pointer.
//
// Pixels are 24-bit BGR, rows top first, packed ((right - left) * 3 bytes a
// row). Thread: SetConfig on the thread that starts capturing, before the
// capture thread exists; Grab on that one capture thread.

#include "common/scr_cap_config.h"
#include "common/tag_index.h"

#include <cstdint>

namespace common {

// Grab results.
constexpr int32_t kGrabError = 0;    // the source failed; the caller ends capturing
constexpr int32_t kGrabNothing = 1;  // nothing to deliver; rect and out undefined
constexpr int32_t kGrabChanged = 2;  // rect and out hold a changed picture

class CapBase {
public:
    virtual ~CapBase() = default;
    // Copies the record; called once, after construction, before any grab.
    virtual void SetConfig(ScrCapConfig config) = 0;
    // Grabs what changed. `out` is the caller's buffer and must hold the full
    // screen (screen width * screen height * 3 bytes). `forceFull` asks for
    // the whole picture. Returns kGrabError, kGrabNothing or kGrabChanged.
    virtual int32_t Grab(Rect* rect, uint8_t* out, bool forceFull) = 0;
};

}  // namespace common
