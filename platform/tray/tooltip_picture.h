#pragma once
// The tip of a tray icon as its tooltip shows it: the text on one line, in
// the ui's default font, in a pale box with a thin border.

#include <string_view>

#include "platform/ui/picture.h"

namespace platform::tray {

ui::Bitmap TooltipPicture(std::string_view text);

}  // namespace platform::tray
