// The cutter's copy of a whole Windows Media file (open with its scan of
// every sample, then every sample through a pass-through writer) against
// the ffmpeg program copying the same file (`-c copy`) in the same run. The
// source, 120 s of 1280x720 WMV2 at 25 frames/s and 2 Mbit/s with WMA v2
// (about 31 MB), is made once per run (about 15 s). The open alone is
// reported too.
//
// Reported time: wall seconds per copy (manual time).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/run_program.h"
#include "wmcutter/creader.h"
#include "wmcutter/cwmv_file.h"

namespace {

double g_ffmpegSeconds = 0;

std::filesystem::path Scratch(const char* name) {
    return std::filesystem::temp_directory_path() / (std::string("kvd-bench-") + std::to_string(getpid()) + name);
}

const std::filesystem::path& Source() {
    static const std::filesystem::path source = [] {
        const std::filesystem::path path = Scratch("-source.wmv");
        benchsupport::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                  "testsrc2=size=1280x720:rate=25", "-f", "lavfi", "-i", "sine=sample_rate=44100", "-t",
                                  "120", "-c:v", "wmv2", "-b:v", "2M", "-g", "250", "-c:a", "wmav2", "-b:a", "64k",
                                  path.string()});
        std::atexit([] { std::filesystem::remove(Scratch("-source.wmv")); });
        return path;
    }();
    return source;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FfmpegCopy(benchmark::State& state) {
    const std::filesystem::path out = Scratch("-ffmpeg.wmv");
    if (!std::filesystem::exists(Source())) {
        state.SkipWithError("ffmpeg made no source");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!benchsupport::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", Source().string(), "-map",
                                       "0", "-c", "copy", out.string()})) {
            state.SkipWithError("ffmpeg failed");
            break;
        }
        const double seconds = SecondsSince(start);
        total += seconds;
        state.SetIterationTime(seconds);
    }
    std::filesystem::remove(out);
    g_ffmpegSeconds = total / static_cast<double>(state.iterations());
}

void BM_CopyPass(benchmark::State& state) {
    const std::filesystem::path out = Scratch("-copy.wmv");
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        wmcutter::CReader reader;
        wmcutter::CWmvFile writer;
        if (reader.Open(Source().string()) != 0) {
            state.SkipWithError("source does not open");
            break;
        }
        writer.SetProfile(reader.Profile());
        writer.Open(out.string());
        writer.BeginWriting(false);
        writer.SetTimeOffset(0);
        reader.SetParams(0, 0, true, true, true);
        reader.ReadSamples(writer, nullptr);
        const bool written = writer.Reset();
        reader.Close();
        const double seconds = SecondsSince(start);
        total += seconds;
        state.SetIterationTime(seconds);
        const bool complete = std::filesystem::file_size(out) >= std::filesystem::file_size(Source()) / 2;
        if (!written || writer.DroppedSamples() != 0 || !complete) {
            state.SkipWithError("the copy is incomplete");
            break;
        }
    }
    std::filesystem::remove(out);
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(Source())) / 1e6;
    if (g_ffmpegSeconds > 0) {
        state.counters["vs_ffmpeg"] = total / static_cast<double>(state.iterations()) / g_ffmpegSeconds;
    }
}

void BM_Open(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        wmcutter::CReader reader;
        reader.Open(Source().string());
        reader.Close();
        state.SetIterationTime(SecondsSince(start));
    }
}

// The reference first, so that the copy's figure can be set against it.
BENCHMARK(BM_FfmpegCopy)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyPass)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
