#pragma once
// The cutter's program icon (icon resource 128): a film strip cut through,
// drawn here rather than loaded from a file.

#include "platform/ui/picture.h"

namespace wmcutter {

inline constexpr int kQuilletIconId = 128;
inline constexpr int kQuilletIconSize = 32;

// The icon, kQuilletIconSize pixels square.
platform::ui::Bitmap QuilletIcon();

}  // namespace wmcutter
