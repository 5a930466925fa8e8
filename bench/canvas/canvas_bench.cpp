// The frame canvas per frame, side by side with the machine's own limits in
// the same run:
// - Paste of 64 x 64 rectangles into a 1920 x 1080 canvas against memcpy of
//   the same bytes in one piece, and against the same 64 row copies made
//   without the canvas (GB/s).
// - Draw of a 1920 x 1080 picture into a 1600 x 900 window and 1:1 (ms),
//   against the ui's stretch of the picture straight into the window (what
//   a Draw without the memory surface would cost) and against memcpy of the
//   window's pixels (the least one copy into the window costs).
// The ui runs headless unless KVD_UI says otherwise.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/jpeg/screen_picture.h"
#include "common/frame_canvas.h"
#include "platform/ui/device_context.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"

namespace {

namespace ui = platform::ui;
using Clock = std::chrono::steady_clock;

// Turns a steady_clock span into fractional seconds, e.g. 1,500,000 ns gives 0.0015; each timer
// and counter below adds these values.
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Each iteration times 256 pastes, then 256 one-piece memcpy calls, then 256 sets of row copies;
// only the paste time goes to the manual timer, and the other two feed counters.
void BM_Paste64(benchmark::State& state) {
    constexpr int kSide = 64;
    constexpr int kBatch = 256;
    constexpr size_t kBytes = kSide * kSide * 3;
    common::FrameCanvas canvas;
    canvas.Resize({0, 0, 1920, 1080});
    // Only the first 12,288 bytes (64 × 64 × 3) are filled, with the same byte as source, so the
    // pastes and the reference copies carry the same content.
    std::memset(canvas.Scratch(), 0x5A, kBytes);
    std::vector<uint8_t> source(kBytes, 0x5A);
    std::vector<uint8_t> target(canvas.ImageSize());

    const int stride = canvas.Stride();
    std::vector<uint8_t> frame(canvas.ImageSize());
    double pasteSeconds = 0;
    double memcpySeconds = 0;
    double rowsSeconds = 0;
    int slot = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (int i = 0; i < kBatch; ++i, ++slot) {
            // slot keeps growing across iterations and both loops, so the squares wander over the
            // canvas; e.g. slot 30 gives x = 1920 % 1856 = 64 and y = 210 % 1016 = 210, and the
            // moduli keep each 64-pixel square inside 1920 × 1080.
            const int x = (slot * kSide) % (1920 - kSide);
            const int y = (slot * 7) % (1080 - kSide);
            canvas.Paste({x, y, x + kSide, y + kSide}, false);
        }
        const auto pasteTime = Clock::now() - start;
        start = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            // Offsets step by 65537 bytes, reduced modulo the target's size less one block, so
            // each 12,288-byte copy lands at a different, unaligned place and stays in range.
            std::memcpy(target.data() + (static_cast<size_t>(i) * 65537) % (target.size() - kBytes), source.data(),
                        kBytes);
            // Stops the compiler from dropping or merging copies whose results are never read.
            benchmark::ClobberMemory();
        }
        const auto memcpyTime = Clock::now() - start;
        start = Clock::now();
        for (int i = 0; i < kBatch; ++i, ++slot) {
            const int x = (slot * kSide) % (1920 - kSide);
            const int y = (slot * 7) % (1080 - kSide);
            // Uses the canvas's stride and 3 bytes a pixel, so these 64 row copies have the
            // rectangle's shape in a frame of the canvas's size.
            uint8_t* row = frame.data() + static_cast<size_t>(y) * stride + x * 3;
            for (int r = 0; r < kSide; ++r, row += stride) std::memcpy(row, source.data() + r * kSide * 3, kSide * 3);
            benchmark::ClobberMemory();
        }
        const auto rowsTime = Clock::now() - start;
        // With UseManualTime this makes the reported time the pastes alone.
        state.SetIterationTime(Seconds(pasteTime));
        pasteSeconds += Seconds(pasteTime);
        memcpySeconds += Seconds(memcpyTime);
        rowsSeconds += Seconds(rowsTime);
    }
    // Each loop moves 12,288 × 256 = 3,145,728 bytes per iteration, so the three rates compare
    // directly; a ratio above 1 means pasting beat memcpy.
    const double gigabytes = double(kBytes) * kBatch * state.iterations() / 1e9;
    state.counters["GB/s"] = gigabytes / pasteSeconds;
    state.counters["memcpy_GB/s"] = gigabytes / memcpySeconds;
    state.counters["rows_GB/s"] = gigabytes / rowsSeconds;
    state.counters["ratio"] = memcpySeconds / pasteSeconds;
}
BENCHMARK(BM_Paste64)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Draw(benchmark::State& state) {
    // The last argument 0 leaves an existing KVD_UI setting untouched, so headless applies only
    // when it is unset.
    setenv("KVD_UI", "headless", 0);
    const int windowWidth = static_cast<int>(state.range(0));
    const int windowHeight = static_cast<int>(state.range(1));
    const bench::ScreenPicture screen = bench::MakeScreenPicture(1920, 1080);

    common::FrameCanvas canvas;
    canvas.Resize({0, 0, 1920, 1080});
    std::memcpy(canvas.Scratch(), screen.pixels.data(), screen.pixels.size());
    canvas.Paste(canvas.Area(), false);

    ui::WindowClass windowClass;
    windowClass.name = "CanvasBench";
    windowClass.proc = ui::DefWindowProc;
    ui::RegisterWindowClass(windowClass);
    ui::WindowParams params;
    params.className = "CanvasBench";
    params.style = ui::WS_POPUP | ui::WS_VISIBLE;
    params.rect = ui::Rect::FromSize(0, 0, windowWidth, windowHeight);
    const ui::Window window = ui::CreateWindow(params);
    const ui::Rect client = ui::GetClientRect(window);
    // The direct stretch below draws into this rectangle of the client area.
    const common::FittedRect fitted = common::FitPicture(1920, 1080, client.Width(), client.Height());
    const ui::PictureView frame{canvas.FullFrame(), 1920, 1080, canvas.Stride(), true};
    // One window of pixels at 3 bytes each, e.g. 1600 × 900 × 3 = 4,320,000 bytes for the first
    // Args.
    std::vector<uint8_t> copySource(static_cast<size_t>(client.Width()) * client.Height() * 3, 1);
    std::vector<uint8_t> copyTarget(copySource.size());

    // Done before the loop so that creating the surface is not part of any timed Draw.
    canvas.Draw(window, client.left, client.top, client.right, client.bottom, false, false);  // makes the memory surface

    double drawSeconds = 0;
    double directSeconds = 0;
    double memcpySeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        canvas.Draw(window, client.left, client.top, client.right, client.bottom, false, false);
        // Flush falls inside the timed span for both Draw and the stretch, so the two are timed
        // alike.
        ui::Flush();
        const auto drawTime = Clock::now() - start;
        start = Clock::now();
        ui::GetDC(window).StretchBlit(ui::Rect::FromSize(fitted.x, fitted.y, fitted.width, fitted.height), frame);
        ui::Flush();
        const auto directTime = Clock::now() - start;
        start = Clock::now();
        std::memcpy(copyTarget.data(), copySource.data(), copySource.size());
        benchmark::ClobberMemory();
        const auto memcpyTime = Clock::now() - start;
        state.SetIterationTime(Seconds(drawTime));
        drawSeconds += Seconds(drawTime);
        directSeconds += Seconds(directTime);
        memcpySeconds += Seconds(memcpyTime);
    }
    const double iterations = static_cast<double>(state.iterations());
    // Each counter is a mean per iteration: total seconds × 1000 / iterations.
    state.counters["ms"] = drawSeconds * 1e3 / iterations;
    state.counters["stretch_only_ms"] = directSeconds * 1e3 / iterations;
    state.counters["memcpy_ms"] = memcpySeconds * 1e3 / iterations;
    // Window and class are removed so the next Args run registers and creates its own.
    ui::DestroyWindow(window);
    ui::UnregisterWindowClass("CanvasBench");
}
// The second size draws the 1920 × 1080 picture 1:1.
BENCHMARK(BM_Draw)->Args({1600, 900})->Args({1920, 1080})->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
