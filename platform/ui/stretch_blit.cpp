#include "platform/ui/stretch_blit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace platform::ui {
namespace {

// Weights of one axis sum to 1 << kWeightBits. The vertical pass keeps 8
// fractional bits (value × 256 fits 16 bits); the horizontal pass removes
// the rest with rounding.
constexpr int kWeightBits = 12;
constexpr int kWeightOne = 1 << kWeightBits;

// For every destination index: the first source index and `taps` weights
// (zero-padded), so that the inner loops have a fixed length per call.
struct Taps {
    int taps = 0;
    std::vector<int> first;
    std::vector<std::uint16_t> weights;  // first.size() × taps
};

// Destination pixel i covers [i × S / D, (i + 1) × S / D) of the source; each
// source pixel contributes the length it shares with that interval.
Taps MakeTaps(int destLength, int sourceLength, int destFrom, int destTo) {
    Taps t;
    const double scale = static_cast<double>(sourceLength) / destLength;
    const int count = destTo - destFrom;
    // The widest span of source pixels any destination pixel touches; the
    // epsilon keeps an exact boundary from reaching into the next pixel.
    constexpr double kEpsilon = 1e-9;
    for (int i = destFrom; i < destTo; ++i) {
        const int lo = static_cast<int>(std::floor(i * scale + kEpsilon));
        const int hi = static_cast<int>(std::ceil((i + 1) * scale - kEpsilon));
        t.taps = std::max(t.taps, hi - lo);
    }
    t.taps = std::clamp(t.taps, 1, sourceLength);
    t.first.resize(count);
    t.weights.assign(static_cast<std::size_t>(count) * t.taps, 0);
    for (int k = 0; k < count; ++k) {
        const int i = destFrom + k;
        const double lo = i * scale;
        const double hi = (i + 1) * scale;
        int first = std::clamp(static_cast<int>(std::floor(lo + kEpsilon)), 0, sourceLength - 1);
        first = std::min(first, sourceLength - t.taps);
        std::uint16_t* w = &t.weights[static_cast<std::size_t>(k) * t.taps];
        int sum = 0;
        int largest = 0;
        for (int j = 0; j < t.taps; ++j) {
            const double overlap = std::min(hi, first + j + 1.0) - std::max(lo, static_cast<double>(first + j));
            const int weight = overlap > 0 ? static_cast<int>(std::lround(overlap / scale * kWeightOne)) : 0;
            w[j] = static_cast<std::uint16_t>(weight);
            sum += weight;
            if (w[j] > w[largest]) largest = j;
        }
        // Rounding may miss the exact total by a little; the largest weight
        // takes the difference so that flat colours stay exact.
        w[largest] = static_cast<std::uint16_t>(w[largest] + (kWeightOne - sum));
        t.first[k] = first;
    }
    return t;
}

__attribute__((always_inline)) inline void VerticalRows(const std::uint8_t* const* rows, const std::uint16_t* weights,
                                                        int taps, int n, std::uint32_t* acc, std::uint16_t* out) {
    // Rows whose last weights are zero (the interval ends inside a pixel)
    // are read as if they had fewer taps.
    while (taps > 1 && weights[taps - 1] == 0) --taps;
    if (taps == 1) {
        const std::uint8_t* r0 = rows[0];
        for (int j = 0; j < n; ++j) out[j] = static_cast<std::uint16_t>(r0[j] << 8);  // the weight is whole
        return;
    }
    if (taps == 3) {
        const std::uint8_t* r0 = rows[0];
        const std::uint8_t* r1 = rows[1];
        const std::uint8_t* r2 = rows[2];
        const std::uint32_t w0 = weights[0];
        const std::uint32_t w1 = weights[1];
        const std::uint32_t w2 = weights[2];
        for (int j = 0; j < n; ++j) {
            out[j] = static_cast<std::uint16_t>((w0 * r0[j] + w1 * r1[j] + w2 * r2[j] + 8) >> 4);
        }
        return;
    }
    if (taps == 2) {
        const std::uint8_t* r0 = rows[0];
        const std::uint8_t* r1 = rows[1];
        const std::uint32_t w0 = weights[0];
        const std::uint32_t w1 = weights[1];
        for (int j = 0; j < n; ++j) out[j] = static_cast<std::uint16_t>((w0 * r0[j] + w1 * r1[j] + 8) >> 4);
        return;
    }
    const std::uint32_t w0 = weights[0];
    for (int j = 0; j < n; ++j) acc[j] = w0 * rows[0][j];
    for (int t = 1; t < taps; ++t) {
        const std::uint8_t* r = rows[t];
        const std::uint32_t w = weights[t];
        if (w == 0) continue;
        for (int j = 0; j < n; ++j) acc[j] += w * r[j];
    }
    for (int j = 0; j < n; ++j) out[j] = static_cast<std::uint16_t>((acc[j] + 8) >> 4);
}

// One destination pixel is the weighted sum of kTaps neighbouring source
// pixels; the three channels of a pixel (and one unused lane) are summed
// together in a vector of four. `row` must have one readable value past its
// last pixel.
using U16x4 = std::uint16_t __attribute__((vector_size(8)));
using U32x4 = std::uint32_t __attribute__((vector_size(16)));

template <int kTaps>
__attribute__((always_inline)) inline void HorizontalPixels(const std::uint16_t* row, const int* first,
                                                            const std::uint16_t* weights, int taps, int count,
                                                            std::uint8_t* out) {
    const int n = kTaps > 0 ? kTaps : taps;
    for (int i = 0; i < count; ++i) {
        const std::uint16_t* p = row + first[i] * 3;
        const std::uint16_t* w = weights + static_cast<std::ptrdiff_t>(i) * n;
        U32x4 sum = U32x4{} + (1u << 19);
        for (int t = 0; t < n; ++t) {
            U16x4 v;
            std::memcpy(&v, p + t * 3, sizeof v);
            sum += __builtin_convertvector(v, U32x4) * (U32x4{} + w[t]);
        }
        sum >>= 20;
        out[i * 3] = static_cast<std::uint8_t>(sum[0]);
        out[i * 3 + 1] = static_cast<std::uint8_t>(sum[1]);
        out[i * 3 + 2] = static_cast<std::uint8_t>(sum[2]);
    }
}

// The loops are built twice, for AVX2 and for the x86-64 baseline, and the
// processor picks at run time. (Not with ifunc-based target_clones: their
// resolvers run before a sanitizer's runtime is ready.)
bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

__attribute__((target("avx2"))) void VerticalPassAvx2(const std::uint8_t* const* rows, const std::uint16_t* weights,
                                                     int taps, int n, std::uint32_t* acc, std::uint16_t* out) {
    VerticalRows(rows, weights, taps, n, acc, out);
}

void VerticalPass(const std::uint8_t* const* rows, const std::uint16_t* weights, int taps, int n,
                  std::uint32_t* acc, std::uint16_t* out) {
    if (HasAvx2()) return VerticalPassAvx2(rows, weights, taps, n, acc, out);
    VerticalRows(rows, weights, taps, n, acc, out);
}

template <int kTaps>
__attribute__((target("avx2"))) void HorizontalPixelsAvx2(const std::uint16_t* row, const int* first,
                                                          const std::uint16_t* weights, int taps, int count,
                                                          std::uint8_t* out) {
    HorizontalPixels<kTaps>(row, first, weights, taps, count, out);
}

template <int kTaps>
void HorizontalPassFor(const std::uint16_t* row, const Taps& t, int count, std::uint8_t* out) {
    if (HasAvx2()) return HorizontalPixelsAvx2<kTaps>(row, t.first.data(), t.weights.data(), t.taps, count, out);
    HorizontalPixels<kTaps>(row, t.first.data(), t.weights.data(), t.taps, count, out);
}

void HorizontalPass(const std::uint16_t* row, const Taps& t, int count, std::uint8_t* out) {
    switch (t.taps) {
    case 2: return HorizontalPassFor<2>(row, t, count, out);
    case 3: return HorizontalPassFor<3>(row, t, count, out);
    default: return HorizontalPassFor<0>(row, t, count, out);
    }
}

}  // namespace

void StretchBlit24(std::uint8_t* target, int targetStride, const Rect& clip, const Rect& dest,
                   const PictureView& picture, Rect source) {
    if (picture.IsEmpty() || dest.IsEmpty()) return;
    source = source.Intersect(Rect{0, 0, picture.width, picture.height});
    if (source.IsEmpty()) return;
    const Rect visible = dest.Intersect(clip);
    if (visible.IsEmpty()) return;

    const int dw = dest.Width();
    const int dh = dest.Height();
    const int sw = source.Width();
    const int sh = source.Height();

    if (dw == sw && dh == sh) {
        const int dx = visible.left - dest.left;
        const std::size_t bytes = static_cast<std::size_t>(visible.Width()) * 3;
        for (int y = visible.top; y < visible.bottom; ++y) {
            const std::uint8_t* from = picture.Row(source.top + y - dest.top) + (source.left + dx) * 3;
            std::memcpy(target + static_cast<std::ptrdiff_t>(y) * targetStride + visible.left * 3, from, bytes);
        }
        return;
    }

    // Only the destination columns that are visible, and the source columns
    // they read, are worked on.
    Taps columns = MakeTaps(dw, sw, visible.left - dest.left, visible.right - dest.left);
    const Taps rowTaps = MakeTaps(dh, sh, visible.top - dest.top, visible.bottom - dest.top);
    const int colFrom = columns.first.front();
    const int colTo = columns.first.back() + columns.taps;
    const int n = (colTo - colFrom) * 3;
    // The vertical pass writes only the columns from colFrom on, so the
    // horizontal pass counts its first columns from there.
    for (int& first : columns.first) first -= colFrom;

    std::vector<std::uint32_t> acc(n);
    std::vector<std::uint16_t> mid(n + 1);  // one past the end for the vector reads
    std::vector<const std::uint8_t*> rows(rowTaps.taps);
    const int count = visible.Width();
    for (int k = 0; k < visible.Height(); ++k) {
        for (int t = 0; t < rowTaps.taps; ++t) {
            rows[t] = picture.Row(source.top + rowTaps.first[k] + t) + (source.left + colFrom) * 3;
        }
        VerticalPass(rows.data(), &rowTaps.weights[static_cast<std::size_t>(k) * rowTaps.taps], rowTaps.taps, n,
                     acc.data(), mid.data());
        std::uint8_t* out = target + static_cast<std::ptrdiff_t>(visible.top + k) * targetStride + visible.left * 3;
        HorizontalPass(mid.data(), columns, count, out);
    }
}

}  // namespace platform::ui
