// The JPEG codec against TurboJPEG called directly, side by side in one run:
// each iteration times the wrapper and the direct call on the same picture
// (alternating which goes first), so "ratio" (wrapper speed over direct
// speed) is measured under the same conditions. Pictures are screen-like:
// a synthetic desktop at 1920 x 1080 and two crops of it with text.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <chrono>
#include <vector>

#include "bench/jpeg/screen_picture.h"
#include "common/ijl_jpeg_lib.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kQuality = 80;                          // the capture server's quality
constexpr size_t kScreenCapacity = 1920 * 1080 * 3;  // what the encoders hand in: the screen's size
// The codec's own decoding settings, so that the difference is the wrapper.
constexpr int kDecodeFlags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;

const bench::ScreenPicture& Screen() {
    static const bench::ScreenPicture screen = bench::MakeScreenPicture(1920, 1080);
    return screen;
}

std::vector<uint8_t> Picture(int width, int height) {
    if (width == Screen().width && height == Screen().height) return Screen().pixels;
    return Screen().Crop(60, 80, width, height);  // title bar and text of the first window
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Runs wrapper and direct once per iteration and reports both speeds.
template <typename Wrapper, typename Direct>
void SideBySide(benchmark::State& state, int width, int height, Wrapper wrapper, Direct direct) {
    double wrapperSeconds = 0;
    double directSeconds = 0;
    bool wrapperFirst = true;
    for (auto _ : state) {
        Clock::duration wrapperTime{};
        Clock::duration directTime{};
        for (int pass = 0; pass < 2; ++pass) {
            const bool runWrapper = (pass == 0) == wrapperFirst;
            const auto start = Clock::now();
            runWrapper ? wrapper() : direct();
            (runWrapper ? wrapperTime : directTime) = Clock::now() - start;
        }
        wrapperFirst = !wrapperFirst;
        state.SetIterationTime(Seconds(wrapperTime));
        wrapperSeconds += Seconds(wrapperTime);
        directSeconds += Seconds(directTime);
    }
    const double megapixels = double(width) * height * state.iterations() / 1e6;
    state.counters["MP/s"] = megapixels / wrapperSeconds;
    state.counters["direct_MP/s"] = megapixels / directSeconds;
    state.counters["ratio"] = directSeconds / wrapperSeconds;
}

void BM_Encode(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const auto pixels = Picture(width, height);
    const common::Rect rect{0, 0, width, height};

    common::IJL_JpegLib codec(kQuality, 24);
    std::vector<uint8_t> out(kScreenCapacity);
    tjhandle handle = tjInitCompress();
    std::vector<uint8_t> directOut(tjBufSize(width, height, TJSAMP_420));

    SideBySide(
        state, width, height,
        [&] {
            if (codec.Encode(rect, pixels.data(), out.data(), out.size(), false) == 0) state.SkipWithError("encode");
        },
        [&] {
            unsigned char* buffer = directOut.data();
            unsigned long size = directOut.size();
            if (tjCompress2(handle, pixels.data(), width, 0, height, TJPF_BGR, &buffer, &size, TJSAMP_420, kQuality,
                            TJFLAG_NOREALLOC) != 0) {
                state.SkipWithError("tjCompress2");
            }
        });
    tjDestroy(handle);
}

void BM_Decode(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const common::Rect rect{0, 0, width, height};
    common::IJL_JpegLib codec(100, 24);  // the player's codec
    std::vector<uint8_t> jpeg(kScreenCapacity);
    {
        common::IJL_JpegLib encoder(kQuality, 24);
        const auto pixels = Picture(width, height);
        jpeg.resize(encoder.Encode(rect, pixels.data(), jpeg.data(), jpeg.size(), false));
    }
    std::vector<uint8_t> out(static_cast<size_t>(width) * height * 3);
    tjhandle handle = tjInitDecompress();

    SideBySide(
        state, width, height,
        [&] {
            if (codec.Decode(rect, out.data(), out.size(), jpeg.data(), jpeg.size()) != 0) state.SkipWithError("decode");
        },
        [&] {
            if (tjDecompress2(handle, jpeg.data(), jpeg.size(), out.data(), width, 0, height, TJPF_BGR,
                              kDecodeFlags) != 0) {
                state.SkipWithError("tjDecompress2");
            }
        });
    tjDestroy(handle);
    state.counters["jpeg_bytes"] = static_cast<double>(jpeg.size());
}

BENCHMARK(BM_Encode)->Args({64, 64})->Args({256, 256})->Args({1920, 1080})->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Decode)->Args({64, 64})->Args({256, 256})->Args({1920, 1080})->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
