// Change detection of a VGA capture card per frame, side by side with the
// machine's own limit in the same run: a card source comparing 1280 x 1024
// frames of the simulated card's picture (bars, a moving block, the frame
// number; every frame changes) against the least a whole-frame comparison
// costs: one pass summing the byte differences of the two frames, plus the
// copy of the frame that a found change makes (ms per frame).
#include "platform/card/card_test_picture.h"
#include "recorder/vga_cap_base.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280;
constexpr int kHeight = 1024;
constexpr size_t kFrameBytes = size_t{kWidth} * kHeight * 3;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A card whose frames are painted once and then taken in turn, in place,
// as the KyLines card's are.
class PaintedCard : public recorder::VGACapBase {
public:
    PaintedCard() {
        SetFrameSize(kWidth, kHeight);
        for (uint32_t i = 0; i < kFrames; ++i) {
            frames_[i].resize(kFrameBytes);
            platform::card::CardTestPicture::Paint(i, kWidth, kHeight, frames_[i]);
        }
        common::ScrCapConfig config;
        config.direct = true;
        SetConfig(config);
    }
    const std::vector<uint8_t>& Frame(uint32_t i) const { return frames_[i % kFrames]; }

protected:
    bool AcquireFrame() override {
        SetCurrentFrame(frames_[next_++ % kFrames].data());
        return true;
    }

private:
    static constexpr uint32_t kFrames = 8;
    std::vector<uint8_t> frames_[kFrames];
    uint32_t next_ = 0;
};

void BM_CardDetectChange(benchmark::State& state) {
    PaintedCard card;
    std::vector<uint8_t> out(kFrameBytes);
    std::vector<uint8_t> copy(kFrameBytes);
    common::Rect rect;
    card.Grab(&rect, out.data(), false);
    double detectSeconds = 0;
    double referenceSeconds = 0;
    uint64_t sum = 0;
    uint32_t frame = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        benchmark::DoNotOptimize(card.Grab(&rect, out.data(), false));
        const auto detectTime = Clock::now() - start;

        const uint8_t* a = card.Frame(frame).data();
        const uint8_t* b = card.Frame(frame + 1).data();
        ++frame;
        start = Clock::now();
        for (size_t i = 0; i < kFrameBytes; ++i) sum += static_cast<uint64_t>(std::abs(a[i] - b[i]));
        std::memcpy(copy.data(), b, kFrameBytes);
        benchmark::DoNotOptimize(sum);
        benchmark::ClobberMemory();
        const auto referenceTime = Clock::now() - start;

        state.SetIterationTime(Seconds(detectTime));
        detectSeconds += Seconds(detectTime);
        referenceSeconds += Seconds(referenceTime);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["ms"] = detectSeconds * 1e3 / iterations;
    state.counters["reference_ms"] = referenceSeconds * 1e3 / iterations;
    state.counters["ratio"] = referenceSeconds / detectSeconds;
}
BENCHMARK(BM_CardDetectChange)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
