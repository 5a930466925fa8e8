#include "capserver/icon_painter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace capserver {
namespace {

constexpr int kSamples = 4;  // per pixel side

constexpr std::array<std::uint32_t, 16> kStandardColours = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

std::vector<std::uint32_t> Palette256() {
    std::vector<std::uint32_t> palette;
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 6; ++g) {
            for (int b = 0; b < 6; ++b) palette.push_back(static_cast<std::uint32_t>(r * 51 << 16 | g * 51 << 8 | b * 51));
        }
    }
    for (int i = 0; i < 40; ++i) {
        const auto grey = static_cast<std::uint32_t>(8 + i * 6);
        palette.push_back(grey << 16 | grey << 8 | grey);
    }
    return palette;
}

int Part(std::uint32_t colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); }

std::uint32_t Nearest(const std::vector<std::uint32_t>& palette, std::uint32_t colour) {
    auto distance = [colour](std::uint32_t entry) {
        int sum = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = Part(entry, shift) - Part(colour, shift);
            sum += d * d;
        }
        return sum;
    };
    return *std::min_element(palette.begin(), palette.end(),
                             [&](std::uint32_t a, std::uint32_t b) { return distance(a) < distance(b); });
}

}  // namespace

IconPainter::IconPainter(int size)
    : size_(size),
      red_(static_cast<size_t>(size) * size),
      green_(red_.size()),
      blue_(red_.size()),
      alpha_(red_.size()) {}

template <typename Inside>
void IconPainter::Paint(Inside inside, std::uint32_t colour) {
    const double unit = kDesignSize / size_;
    const double r = Part(colour, 16) / 255.0, g = Part(colour, 8) / 255.0, b = Part(colour, 0) / 255.0;
    for (int y = 0; y < size_; ++y) {
        for (int x = 0; x < size_; ++x) {
            int hits = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double px = (x + (sx + 0.5) / kSamples) * unit;
                    const double py = (y + (sy + 0.5) / kSamples) * unit;
                    if (inside(px, py)) ++hits;
                }
            }
            if (hits == 0) continue;
            const double cover = static_cast<double>(hits) / (kSamples * kSamples);
            const size_t i = static_cast<size_t>(y) * size_ + x;
            red_[i] = r * cover + red_[i] * (1 - cover);
            green_[i] = g * cover + green_[i] * (1 - cover);
            blue_[i] = b * cover + blue_[i] * (1 - cover);
            alpha_[i] = cover + alpha_[i] * (1 - cover);
        }
    }
}

void IconPainter::Disc(double centreX, double centreY, double radius, std::uint32_t colour) {
    Paint([=](double x, double y) { return std::hypot(x - centreX, y - centreY) <= radius; }, colour);
}

void IconPainter::RoundRect(double left, double top, double right, double bottom, double radius,
                            std::uint32_t colour) {
    Paint(
        [=](double x, double y) {
            if (x < left || x > right || y < top || y > bottom) return false;
            // Outside the rounded corners: beyond the radius from the
            // nearest corner's centre.
            const double cx = std::clamp(x, left + radius, right - radius);
            const double cy = std::clamp(y, top + radius, bottom - radius);
            return std::hypot(x - cx, y - cy) <= radius;
        },
        colour);
}

platform::tray::IconImage IconPainter::Image(int bitCount) const {
    static const std::vector<std::uint32_t> palette256 = Palette256();
    const std::vector<std::uint32_t> standard(kStandardColours.begin(), kStandardColours.end());
    platform::tray::IconImage image{size_, size_, bitCount, std::vector<std::uint32_t>(red_.size())};
    for (size_t i = 0; i < red_.size(); ++i) {
        const double a = alpha_[i];
        if (a <= 0) continue;
        auto straight = [a](double premultiplied) {
            return static_cast<std::uint32_t>(std::lround(std::min(premultiplied / a, 1.0) * 255));
        };
        const std::uint32_t colour = straight(red_[i]) << 16 | straight(green_[i]) << 8 | straight(blue_[i]);
        if (bitCount == 32) {
            image.pixels[i] = static_cast<std::uint32_t>(std::lround(a * 255)) << 24 | colour;
        } else if (a >= 0.5) {
            image.pixels[i] = 0xFF000000u | Nearest(bitCount == 8 ? palette256 : standard, colour);
        }
    }
    return image;
}

}  // namespace capserver
