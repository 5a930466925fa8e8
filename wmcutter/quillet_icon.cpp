#include "wmcutter/quillet_icon.h"

namespace wmcutter {

namespace ui = platform::ui;

ui::Bitmap QuilletIcon() {
    constexpr int n = kQuilletIconSize;
    ui::Bitmap icon(n, n);
    // A blue tile, a white film strip across it with dark sprocket holes,
    // and a red cut from corner to corner.
    icon.Fill(ui::Rect{0, 0, n, n}, ui::Rgb(0, 90, 170));
    icon.Fill(ui::Rect{2, 9, n - 2, n - 9}, ui::kWhite);
    for (int x = 4; x + 3 <= n - 3; x += 5) {
        icon.Fill(ui::Rect::FromSize(x, 10, 3, 2), ui::Rgb(40, 40, 40));
        icon.Fill(ui::Rect::FromSize(x, n - 12, 3, 2), ui::Rgb(40, 40, 40));
    }
    icon.Fill(ui::Rect{6, 13, n - 6, n - 13}, ui::Rgb(120, 180, 230));
    for (int i = 3; i < n - 3; ++i) {
        icon.Fill(ui::Rect::FromSize(i - 1, n - 1 - i, 3, 1), ui::Rgb(220, 30, 30));
    }
    return icon;
}

}  // namespace wmcutter
