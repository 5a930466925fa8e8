#pragma once
// The local capture source of a run: the screen grabber, or with DkFromVGA
// a VGA capture card of the make vgaCapDev names (1 IVSVGACap, 2 KyVGACap).
// The card sources are not part of this build yet, so a card setting gives
// no source and the start fails; any other vgaCapDev fails it as well.

#include "recorder/capture_source.h"

namespace recorder {

// Throws platform::TextError "初始化显示驱动失败!" when the screen cannot be
// opened.
CaptureSource CreateCaptureSource(const CaptureSettings& settings);

}  // namespace recorder
