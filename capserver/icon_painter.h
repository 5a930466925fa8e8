#pragma once
// IconPainter: draws an icon picture at one size from a few shapes given in
// the units of a 16 x 16 design (so one drawing serves every size), each
// pixel's coverage sampled on a 4 x 4 grid, and gives it at an icon
// resource's colour depths: 32-bit with alpha, or 256 or 16 colours with a
// transparency mask (a pixel at least half covered is opaque).

#include <cstdint>
#include <vector>

#include "platform/tray/icon_resources.h"

namespace capserver {

class IconPainter {
public:
    static constexpr double kDesignSize = 16.0;

    explicit IconPainter(int size);

    // Shapes are painted over what is there, in order; colours are 0xRRGGBB.
    void Disc(double centreX, double centreY, double radius, std::uint32_t colour);
    void RoundRect(double left, double top, double right, double bottom, double radius, std::uint32_t colour);

    // The picture at `bitCount` 32, 8 (the 6 x 6 x 6 colour cube and 40
    // greys) or 4 (the 16 standard colours).
    platform::tray::IconImage Image(int bitCount) const;

private:
    // Paints `colour` where `inside` holds for a sample point (design units).
    template <typename Inside>
    void Paint(Inside inside, std::uint32_t colour);

    int size_;
    std::vector<double> red_, green_, blue_, alpha_;  // premultiplied, 0..1
};

}  // namespace capserver
