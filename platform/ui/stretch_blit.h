#pragma once
// The scaling copy behind DeviceContext::StretchBlit, on raw rows so that the
// benchmark and the tests reach it without a window.

#include "platform/ui/geometry.h"
#include "platform/ui/picture.h"

#include <cstdint>

namespace platform::ui {

// Draws `source` of the picture into `dest` of a top-down 24-bit target whose
// first row is `target` (rows `targetStride` bytes apart), writing only the
// pixels inside `clip` (which must lie inside the target). Equal sizes copy
// rows; otherwise each destination pixel is the average of the source area
// it covers, weighted by coverage, with separate vertical and horizontal
// passes in fixed point. A source reaching outside the picture is cut to it.
void StretchBlit24(std::uint8_t* target, int targetStride, const Rect& clip, const Rect& dest,
                   const PictureView& picture, Rect source);

}  // namespace platform::ui
