#pragma once
// MenuLayout: how a popup menu looks and where its rows lie. One row per
// item, in order, in the ui's default font (Chinese included): a light
// face inside a thin border, the row under the pointer (or chosen with the
// arrow keys) highlighted. Coordinates are the menu's own, (0, 0) at its
// top-left corner.

#include <vector>

#include "platform/tray/tray_icon.h"
#include "platform/ui/geometry.h"
#include "platform/ui/picture.h"

namespace platform::tray {

class MenuLayout {
public:
    static constexpr int kBorder = 1;
    static constexpr int kMargin = 3;       // between the border and the rows
    static constexpr int kTextLeft = 28;    // from the row's left edge
    static constexpr int kTextRight = 24;
    static constexpr int kRowPadding = 5;   // above and below the text
    static constexpr int kMinWidth = 120;
    static constexpr ui::Color kFace = ui::Rgb(242, 242, 242);
    static constexpr ui::Color kEdge = ui::Rgb(150, 150, 150);
    static constexpr ui::Color kHighlight = ui::Rgb(0, 120, 215);

    explicit MenuLayout(std::vector<MenuItem> items);

    const std::vector<MenuItem>& Items() const { return items_; }
    ui::Size GetSize() const { return size_; }
    ui::Rect Row(size_t index) const;
    // The index of the item whose row holds the point; -1 when none does.
    int ItemAt(ui::Point point) const;
    // The menu with row `highlighted` highlighted (-1: none).
    ui::Bitmap Draw(int highlighted) const;

private:
    std::vector<MenuItem> items_;
    int rowHeight_ = 0;
    ui::Size size_;
};

}  // namespace platform::tray
