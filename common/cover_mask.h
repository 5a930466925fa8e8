#pragma once
// CoverMask: which parts of the recorded area later records paint over. A
// rebuild of a picture (the player's after a seek, the cut's at a join)
// walks its records from the newest back to the key frame and leaves out
// every record that those after it cover completely, since its pixels would
// all be painted over: the picture is the same, at a fraction of the
// decoding.
//
// The area is divided into square cells; a cell counts as covered only once
// one rectangle holds it whole, and a rectangle counts as covered only when
// every cell it touches is. So Covers never says yes wrongly; it may say no
// to a rectangle that several later ones cover together.

#include <cstdint>
#include <vector>

#include "common/tag_index.h"

namespace common {

class CoverMask {
public:
    static constexpr int kCell = 8;  // pixels per cell side

    // Nothing covered; `area` is the recorded area (the canvas's).
    void Reset(const Rect& area);
    // Whether every pixel of `rect` (inside the area) is covered.
    bool Covers(const Rect& rect) const;
    // Marks what `rect` (inside the area) paints over.
    void Add(const Rect& rect);

private:
    Rect area_;
    int columns_ = 0;
    int rows_ = 0;
    std::vector<uint8_t> cells_;  // rows_ x columns_, 1 = covered
};

}  // namespace common
