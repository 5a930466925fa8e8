#pragma once
// Cropping a grab to the capture area: what a capture source that does not
// run in `direct` mode passes on of a grabbed rectangle. The screen grabber
// crops what its driver delivered; the card sources crop their whole frame.

#include "common/scr_cap_config.h"
#include "common/tag_index.h"

#include <cstdint>

namespace common {

// The configuration's capture area (left, top, left + width, top + height),
// its right and bottom edges clamped to 32 bits.
Rect CaptureAreaOf(const ScrCapConfig& config);

// The overlap of two rectangles; empty (all zero) when either is empty or
// they do not overlap.
Rect Intersect(const Rect& a, const Rect& b);

// Copies the part of `area` that lies inside `*rect` out of `pixels` (the
// pixels of `*rect`, rows packed, (rect->right - rect->left) * 3 bytes
// apart) into `out`, packed, and makes `*rect` that part relative to the
// area's top-left corner. Returns kGrabChanged, or kGrabNothing (and leaves
// `*rect` and `out` alone) when the area lies outside the rectangle.
int32_t CropCaptureArea(const Rect& area, Rect* rect, const uint8_t* pixels, uint8_t* out);

}  // namespace common
