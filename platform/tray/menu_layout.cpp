/*
 * Computes the menu's geometry once in the constructor from text measurements. ItemAt and Draw
 * both go through Row, so hit testing and painting always agree about where each item lies.
 */
#include "platform/tray/menu_layout.h"

#include <algorithm>

#include "platform/ui/device_context.h"

namespace platform::tray {
namespace {

constexpr ui::Color kText = ui::kBlack;
constexpr ui::Color kHighlightText = ui::kWhite;

}  // namespace

MenuLayout::MenuLayout(std::vector<MenuItem> items) : items_(std::move(items)) {
    // Every row has the same height, taken from "M" plus padding, whatever its own text is.
    rowHeight_ = ui::DeviceContext::MeasureText("M").height + 2 * kRowPadding;
    int textWidth = 0;
    for (const MenuItem& item : items_) textWidth = std::max(textWidth, ui::DeviceContext::MeasureText(item.text).width);
    const int inner = 2 * (kBorder + kMargin);
    // If the widest text is 60, the width is 60 + 28 + 24 + 8 = 120, and never less than
    // kMinWidth. If "M" is 16 high, 3 items give 3 * 26 + 8 = 86 for the height.
    size_ = ui::Size{std::max(kMinWidth, textWidth + kTextLeft + kTextRight + inner),
                     static_cast<int>(items_.size()) * rowHeight_ + inner};
}

ui::Rect MenuLayout::Row(size_t index) const {
    const int inset = kBorder + kMargin;
    // Rows fill the inner width and are stacked from the inset of 4 (border plus margin)
    // downwards.
    return ui::Rect::FromSize(inset, inset + static_cast<int>(index) * rowHeight_, size_.width - 2 * inset,
                              rowHeight_);
}

int MenuLayout::ItemAt(ui::Point point) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (Row(i).Contains(point)) return static_cast<int>(i);
    }
    // Points in the border, in the margin or below the last row return -1.
    return -1;
}

ui::Bitmap MenuLayout::Draw(int highlighted) const {
    ui::Bitmap picture(size_);
    ui::DeviceContext dc(picture);
    dc.FillRect(ui::Rect{0, 0, size_.width, size_.height}, kEdge);
    // Filling everything with the edge colour and then the face inset by kBorder leaves a 1-pixel
    // border.
    dc.FillRect(ui::Rect{kBorder, kBorder, size_.width - kBorder, size_.height - kBorder}, kFace);
    for (size_t i = 0; i < items_.size(); ++i) {
        const ui::Rect row = Row(i);
        const bool lit = static_cast<int>(i) == highlighted;
        const ui::Color face = lit ? kHighlight : kFace;
        // Unlit rows already show the face colour, so only the lit row is filled. The text
        // background matches the fill beneath it.
        if (lit) dc.FillRect(row, face);
        dc.DrawText(ui::Point{row.left + kTextLeft, row.top + kRowPadding}, items_[i].text,
                    ui::TextStyle{lit ? kHighlightText : kText, face, true});
    }
    return picture;
}

}  // namespace platform::tray
