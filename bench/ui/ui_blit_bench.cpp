// The ui stand-in's picture copies on the player's hot path, against a plain
// memcpy of the same bytes in the same iteration: the stretch of a
// 1920 x 1080 frame into a 1600 x 900 window (area averaging) and the 1:1
// copy of a frame. Counters: ms per frame of each, and their ratio.
#include "platform/ui/device_context.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace ui = platform::ui;

namespace {

using Clock = std::chrono::steady_clock;

// A screen-like frame: soft gradients with sharp-edged windows and text-like
// specks, so that the averaging sees real variation.
std::vector<std::uint8_t> Frame(int width, int height, int stride) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stride) * height);
    std::uint32_t seed = 12345;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bytes.data() + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const bool window = (x / 300 + y / 200) % 3 == 0;
            const bool speck = window && (seed >> 28) == 0;
            row[x * 3] = speck ? 20 : window ? 240 : static_cast<std::uint8_t>(x * 255 / width);
            row[x * 3 + 1] = speck ? 20 : window ? 240 : static_cast<std::uint8_t>(y * 255 / height);
            row[x * 3 + 2] = speck ? 20 : window ? 235 : 90;
        }
    }
    return bytes;
}

template <typename Copy>
void AgainstMemcpy(benchmark::State& state, std::size_t bytes, Copy copy) {
    std::vector<std::uint8_t> from(bytes, 7);
    std::vector<std::uint8_t> to(bytes);
    double copySeconds = 0;
    double memcpySeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        copy();
        copySeconds += std::chrono::duration<double>(Clock::now() - start).count();
        start = Clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        memcpySeconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ms_per_frame"] = copySeconds / n * 1000;
    state.counters["memcpy_ms"] = memcpySeconds / n * 1000;
    state.counters["x_memcpy"] = copySeconds / memcpySeconds;
}

void StretchFrameIntoWindow(benchmark::State& state) {
    const int stride = ui::StrideFor24Bit(1920);
    const std::vector<std::uint8_t> frame = Frame(1920, 1080, stride);
    const ui::PictureView picture{frame.data(), 1920, 1080, stride, state.range(0) != 0};
    ui::Bitmap target(1600, 900);
    ui::DeviceContext dc(target);
    // The reference copies the bytes of the frame that is read.
    AgainstMemcpy(state, frame.size(), [&] { dc.StretchBlit(ui::Rect{0, 0, 1600, 900}, picture); });
}
BENCHMARK(StretchFrameIntoWindow)->ArgName("topDown")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void CopyFrameOneToOne(benchmark::State& state) {
    const int stride = ui::StrideFor24Bit(1920);
    const std::vector<std::uint8_t> frame = Frame(1920, 1080, stride);
    const ui::PictureView picture{frame.data(), 1920, 1080, stride, true};
    ui::Bitmap target(1920, 1080);
    ui::DeviceContext dc(target);
    AgainstMemcpy(state, frame.size(), [&] { dc.StretchBlit(ui::Rect{0, 0, 1920, 1080}, picture); });
}
BENCHMARK(CopyFrameOneToOne)->Unit(benchmark::kMillisecond);

}  // namespace
