#pragma once
// The local capture source of a run: the screen grabber, or with DkFromVGA
// a VGA capture card of the make vgaCapDev names (1 IVSVGACap, 2 KyVGACap);
// any other vgaCapDev gives no source, and the start fails.

#include "common/log_file.h"
#include "recorder/capture_source.h"

#include <filesystem>

namespace recorder {

// The KyLines card's firmware is looked for in `firmwareFolder` (the
// program's folder). A card start that `cancelled` ends gives a cancelled
// source. `log` (optional) gets what a card source has to tell while it
// runs. Throws platform::TextError with the source's text when the screen or
// the card cannot be opened.
CaptureSource CreateCaptureSource(const CaptureSettings& settings, const StartCancelled& cancelled,
                                  const std::filesystem::path& firmwareFolder, common::LogFile* log = nullptr);

}  // namespace recorder
