// quillet (the program) removing four spans that end between key frames
// from 300 s of 1280x720 WMV2 at 25 frames/s and 2 Mbit/s with WMA v2, a key
// frame every 10 s (about 76 MB, made once per run, about 30 s), against two
// references measured in the same run with the ffmpeg program:
//   - what the cut needs at least: each kept span copied (`-c copy`) from
//     its first key frame, plus each head before that key frame
//     re-encoded; goal: quillet within 1.2 times that;
//   - each kept span re-encoded whole; goal: quillet at least 10 times
//     faster.
//
// Reported time: wall seconds per cut (manual time); counters
// vs_copy_and_heads and speedup_vs_whole.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/run_program.h"
#include "platform/media/wm_sync_reader.h"
#include "wmcutter/cro_stream.h"

namespace {

struct Span {
    double start;  // s
    double end;
};

// The spans to remove; each ends in the middle of a group of pictures, 5 s
// before the next key frame.
constexpr Span kRemoved[] = {{30, 45}, {100, 115}, {170, 185}, {240, 255}};
constexpr double kLength = 300;

double g_copyAndHeads = 0;
double g_whole = 0;

std::filesystem::path Scratch(const std::string& name) {
    return std::filesystem::temp_directory_path() / ("kvd-bench-" + std::to_string(getpid()) + "-" + name);
}

const std::filesystem::path& Source() {
    static const std::filesystem::path source = [] {
        const std::filesystem::path path = Scratch("source.wmv");
        benchsupport::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                  "testsrc2=size=1280x720:rate=25", "-f", "lavfi", "-i", "sine=sample_rate=44100", "-t",
                                  std::to_string(int(kLength)), "-c:v", "wmv2", "-b:v", "2M", "-g", "250", "-c:a",
                                  "wmav2", "-b:a", "64k", path.string()});
        std::atexit([] { std::filesystem::remove(Scratch("source.wmv")); });
        return path;
    }();
    return source;
}

// The source's video key frames, seconds.
std::vector<double> KeyFrames() {
    auto stream = std::make_unique<wmcutter::CROStream>();
    if (stream->Open(Source().string()) != 0) return {};
    platform::WmSyncReader reader;
    if (reader.OpenStream(std::move(stream)) != platform::kMediaOk) return {};
    const platform::WmStreamConfig* video = reader.Profile().FindStream(platform::WmMajorType::Video);
    std::vector<double> keys;
    for (const platform::SampleEntry& entry : reader.Samples().Entries()) {
        if (video && entry.streamNumber == video->streamNumber && entry.key) keys.push_back(double(entry.time) / 1e7);
    }
    return keys;
}

// The kept spans: from the end of one removed span to the start of the next.
std::vector<Span> Kept() {
    std::vector<Span> kept;
    double from = 0;
    for (const Span& removed : kRemoved) {
        kept.push_back({from, removed.start});
        from = removed.end;
    }
    kept.push_back({from, kLength});
    return kept;
}

double FirstKeyAtOrAfter(const std::vector<double>& keys, double time) {
    for (double key : keys) {
        if (key >= time - 1e-9) return key;
    }
    return kLength;
}

std::string Text(double seconds) { return std::to_string(seconds); }

// ffmpeg on the span [from, to) of the source.
bool Ffmpeg(double from, double to, const std::vector<std::string>& codecs, const std::filesystem::path& out) {
    std::vector<std::string> command = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-ss", Text(from), "-to", Text(to),
                                        "-i", Source().string(), "-map", "0"};
    command.insert(command.end(), codecs.begin(), codecs.end());
    command.push_back(out.string());
    return benchsupport::RunProgram(command);
}

// Times `cut` once per iteration (false: it failed); the mean seconds.
template <typename Cut>
double TimeCuts(benchmark::State& state, Cut cut) {
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool done = cut();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        total += seconds;
        state.SetIterationTime(seconds);
        if (!done) {
            state.SkipWithError("the cut failed");
            break;
        }
    }
    return total / double(state.iterations());
}

const std::vector<std::string> kReencode = {"-c:v", "wmv2", "-b:v", "2M", "-c:a", "copy"};
const std::vector<std::string> kCopy = {"-c", "copy"};

void BM_FfmpegCopyAndHeads(benchmark::State& state) {
    const std::vector<double> keys = KeyFrames();
    if (keys.empty()) {
        state.SkipWithError("ffmpeg made no readable source");
        return;
    }
    const std::filesystem::path out = Scratch("reference.wmv");
    g_copyAndHeads = TimeCuts(state, [&] {
        bool done = true;
        for (const Span& span : Kept()) {
            const double key = FirstKeyAtOrAfter(keys, span.start);
            if (key > span.start) done = Ffmpeg(span.start, key, kReencode, out) && done;
            if (key < span.end) done = Ffmpeg(key, span.end, kCopy, out) && done;
        }
        return done;
    });
    std::filesystem::remove(out);
}

void BM_FfmpegWhole(benchmark::State& state) {
    const std::filesystem::path out = Scratch("whole.wmv");
    g_whole = TimeCuts(state, [&] {
        bool done = true;
        for (const Span& span : Kept()) done = Ffmpeg(span.start, span.end, kReencode, out) && done;
        return done;
    });
    std::filesystem::remove(out);
}

void BM_Quillet(benchmark::State& state) {
    const std::filesystem::path quillet = std::filesystem::canonical("/proc/self/exe").parent_path() / "quillet";
    const std::filesystem::path cutList = Scratch("cut.ini");
    {
        std::ofstream list(cutList);
        list << "[cutlist]\n";
        for (const Span& span : kRemoved) list << span.start << "=" << span.end << "\n";
    }
    const std::filesystem::path out = Scratch("quillet.wmv");
    const double mean = TimeCuts(state, [&] {
        benchsupport::RunProgram({quillet.string(), Source().string(), out.string(), cutList.string()});
        return std::filesystem::exists(out) && std::filesystem::file_size(out) > std::filesystem::file_size(Source()) / 2;
    });
    std::filesystem::remove(out);
    std::filesystem::remove(cutList);
    if (g_copyAndHeads > 0) state.counters["vs_copy_and_heads"] = mean / g_copyAndHeads;
    if (g_whole > 0) state.counters["speedup_vs_whole"] = g_whole / mean;
}

// The references first, so that quillet's figures can be set against them.
BENCHMARK(BM_FfmpegCopyAndHeads)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FfmpegWhole)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Quillet)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
