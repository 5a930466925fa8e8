#pragma once
// How the controls look: the dialog face, edges and text colours, and the
// drawing steps several controls share. Pixels only; no state.

#include <string_view>

#include "platform/ui/device_context.h"
#include "platform/ui/geometry.h"

namespace platform::ui::look {

inline constexpr Color kFace = Rgb(240, 240, 240);        // dialogs and static texts
inline constexpr Color kButtonFace = Rgb(225, 225, 225);
inline constexpr Color kPressedFace = Rgb(204, 228, 247);
inline constexpr Color kEdge = Rgb(173, 173, 173);
inline constexpr Color kAccent = Rgb(0, 120, 215);        // default button, focus, selection
inline constexpr Color kText = kBlack;
inline constexpr Color kGreyText = Rgb(160, 160, 160);    // disabled controls
inline constexpr Color kField = kWhite;                   // edit and list contents

// A one-pixel frame around `rect` filled with `fill`.
void FramedBox(DeviceContext& dc, const Rect& rect, Color edge, Color fill);
// The text's height in the ui's font.
int TextHeight();
// The text at `left`, centred vertically in `box`, on `background`.
void TextLine(DeviceContext& dc, const Rect& box, int left, std::string_view text, Color color, Color background);
// The text centred in `box`.
void CentredText(DeviceContext& dc, const Rect& box, std::string_view text, Color color, Color background);

}  // namespace platform::ui::look
