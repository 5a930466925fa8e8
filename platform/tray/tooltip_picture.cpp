/*
 * Renders a tooltip bitmap sized to the measured text plus a 1-pixel border and kPadding on each
 * side, with the text drawn at the inner corner.
 */
#include "platform/tray/tooltip_picture.h"

#include "platform/ui/device_context.h"

namespace platform::tray {
namespace {

constexpr ui::Color kFace = ui::Rgb(255, 255, 225);
constexpr ui::Color kEdge = ui::Rgb(118, 118, 118);
constexpr int kPadding = 4;  // between the border and the text

}  // namespace

ui::Bitmap TooltipPicture(std::string_view text) {
    const ui::Size textSize = ui::DeviceContext::MeasureText(text);
    const int inset = 1 + kPadding;
    // A 50x16 text gives a 60x26 picture.
    const ui::Size size{textSize.width + 2 * inset, textSize.height + 2 * inset};
    ui::Bitmap picture(size);
    ui::DeviceContext dc(picture);
    dc.FillRect(ui::Rect{0, 0, size.width, size.height}, kEdge);
    // The edge fill followed by a face inset by 1 leaves a 1-pixel border.
    dc.FillRect(ui::Rect{1, 1, size.width - 1, size.height - 1}, kFace);
    dc.DrawText(ui::Point{inset, inset}, text, ui::TextStyle{ui::kBlack, kFace, true});
    return picture;
}

}  // namespace platform::tray
