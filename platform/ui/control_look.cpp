/*
 * Drawing helpers the controls share. A frame is made by filling the whole rectangle with the edge
 * colour, then the interior inset by one pixel with the fill. Text is placed by measuring it in
 * the default font and centring it.
 */
#include "platform/ui/control_look.h"

namespace platform::ui::look {

void FramedBox(DeviceContext& dc, const Rect& rect, Color edge, Color fill) {
    dc.FillRect(rect, edge);
    dc.FillRect(Rect{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1}, fill);
}

int TextHeight() {
    // Measured once, on the first call, from the height of "M".
    static const int height = DeviceContext::MeasureText("M").height;
    return height;
}

void TextLine(DeviceContext& dc, const Rect& box, int left, std::string_view text, Color color, Color background) {
    dc.DrawText(Point{left, box.top + (box.Height() - TextHeight()) / 2}, text, TextStyle{color, background, false});
}

void CentredText(DeviceContext& dc, const Rect& box, std::string_view text, Color color, Color background) {
    const int width = DeviceContext::MeasureText(text).width;
    // For example, a box 100 wide holding text 40 wide starts the text 30 pixels in.
    TextLine(dc, box, box.left + (box.Width() - width) / 2, text, color, background);
}

}  // namespace platform::ui::look
