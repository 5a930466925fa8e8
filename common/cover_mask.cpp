#include "common/cover_mask.h"

#include <algorithm>
#include <cstring>

namespace common {

void CoverMask::Reset(const Rect& area) {
    area_ = area;
    columns_ = (area.Width() + kCell - 1) / kCell;
    rows_ = (area.Height() + kCell - 1) / kCell;
    // Kept between rebuilds; it grows only with a larger area.
    cells_.assign(static_cast<size_t>(columns_) * rows_, 0);
}

bool CoverMask::Covers(const Rect& rect) const {
    // Every cell the rectangle touches, edges included.
    const int left = (rect.left - area_.left) / kCell;
    const int top = (rect.top - area_.top) / kCell;
    const int right = (rect.right - area_.left + kCell - 1) / kCell;
    const int bottom = (rect.bottom - area_.top + kCell - 1) / kCell;
    for (int row = top; row < bottom; ++row) {
        const uint8_t* cell = &cells_[static_cast<size_t>(row) * columns_];
        if (std::find(cell + left, cell + right, uint8_t{0}) != cell + right) return false;
    }
    return true;
}

void CoverMask::Add(const Rect& rect) {
    // Only the cells the rectangle holds whole; a cell cut by the area's
    // own right or bottom edge counts as whole when the rectangle reaches
    // that edge.
    const int x0 = rect.left - area_.left;
    const int y0 = rect.top - area_.top;
    const int x1 = rect.right - area_.left;
    const int y1 = rect.bottom - area_.top;
    const int left = (x0 + kCell - 1) / kCell;
    const int top = (y0 + kCell - 1) / kCell;
    const int right = x1 == area_.Width() ? columns_ : x1 / kCell;
    const int bottom = y1 == area_.Height() ? rows_ : y1 / kCell;
    for (int row = top; row < bottom; ++row) {
        if (right > left) std::memset(&cells_[static_cast<size_t>(row) * columns_ + left], 1, static_cast<size_t>(right - left));
    }
}

}  // namespace common
