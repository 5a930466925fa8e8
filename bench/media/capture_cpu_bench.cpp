// CPU time per second of recording: one 640x480 camera at 30 frames a
// second with the microphone, as camera-and-microphone mode records it at
// quality 2 (WMV1 at 524,288 bit/s, WMA v2 at 32 kHz stereo, 32 kbit/s),
// against the ffmpeg program encoding the same lavfi sources to the same
// codecs and rates in the same run. Both are paced to real time, so each
// iteration takes about kSeconds of wall time.
//
// Reported time: CPU seconds per recorded second (manual time).

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/run_program.h"
#include "platform/media/capture_graph.h"
#include "platform/media/device_lists.h"
#include "platform/media/media_device.h"
#include "platform/media/wm_codec_info.h"

namespace {

// Length of each recording in seconds, used both as ffmpeg's -t and as the progress the graph must
// reach.
constexpr int kSeconds = 5;
// Mean reference CPU per recorded second, written by BM_FfmpegReference and read by
// BM_CaptureGraph; it stays 0 unless the reference ran first.
double g_referenceCpuPerSecond = 0;

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

// User plus system time of the whole process, so the graph's own threads are counted, not only the
// calling one.
double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// The process id in the name keeps concurrent runs from writing the same file.
std::filesystem::path Scratch(const char* name) {
    return std::filesystem::temp_directory_path() / (std::string("kvd-bench-") + std::to_string(getpid()) + name);
}

// Audio as stream 1 and video as stream 2, at the rates ffmpeg is given: 32,000 bit/s audio at 32
// kHz stereo and 524,288 bit/s video at 640 x 480.
platform::WmProfile Quality2Profile() {
    platform::WmStreamConfig audio;
    audio.streamType = platform::WmMajorType::Audio;
    audio.streamNumber = 1;
    audio.bitrate = 32000;
    audio.mediaType = platform::MakeWma2Format(32000, 2, 32000);

    platform::WmStreamConfig video;
    video.streamType = platform::WmMajorType::Video;
    video.streamNumber = 2;
    video.bitrate = 524288;
    video.quality = 90;
    // Times here are in 100-ns units: 200,000,000 is 20 s between key frames, the same as ffmpeg's
    // -g 600 at 30 frames a second, and 333,333 below is one frame of 1/30 s.
    video.maxKeyFrameSpacing = 200'000'000;
    video.mediaType = platform::MakeVideoFormat(platform::MakeFourCC('W', 'M', 'V', '1'));
    platform::VideoInfoHeader& info = *video.mediaType.Video();
    info.bmiHeader.width = 640;
    info.bmiHeader.height = 480;
    info.avgTimePerFrame = 333333;

    platform::WmProfile profile;
    profile.streams = {audio, video};
    return profile;
}

void BM_FfmpegReference(benchmark::State& state) {
    const std::filesystem::path out = Scratch("-ffmpeg.wmv");
    const std::string camera = platform::ParseTestDevices("testsrc=640x480", platform::MediaKind::Video).at(0).url;
    const std::string microphone = platform::ParseTestDevices("sine", platform::MediaKind::Audio).at(0).url;
    double cpu = 0;
    for (auto _ : state) {
        const std::vector<std::string> arguments = {
            "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", camera, "-f", "lavfi", "-i", microphone,
            "-t", std::to_string(kSeconds), "-c:v", "wmv1", "-b:v", "524288", "-g", "600", "-c:a", "wmav2",
            "-ar", "32000", "-ac", "2", "-b:a", "32000", out.string()};
        // The child's own resource usage, filled in by RunProgram, so ffmpeg's CPU is measured
        // apart from this process's.
        rusage usage{};
        if (!benchsupport::RunProgram(arguments, &usage)) {
            state.SkipWithError("ffmpeg failed");
            break;
        }
        // Divides by the requested length: 2.5 CPU seconds over 5 s gives 0.5, shown as 500 in
        // cpu_ms_per_s.
        const double perSecond = (Seconds(usage.ru_utime) + Seconds(usage.ru_stime)) / kSeconds;
        cpu += perSecond;
        state.SetIterationTime(perSecond);
    }
    std::filesystem::remove(out);
    g_referenceCpuPerSecond = cpu / static_cast<double>(state.iterations());
    state.counters["cpu_ms_per_s"] = g_referenceCpuPerSecond * 1000;
}

void BM_CaptureGraph(benchmark::State& state) {
    const std::filesystem::path out = Scratch("-graph.wmv");
    // The graph is built and connected once, and each iteration only runs and stops it, so setup
    // stays out of the CPU figure.
    auto writer = std::make_shared<platform::AsfWriter>();
    writer->SetFileName(out.string());
    writer->ConfigureFilterUsingProfile(Quality2Profile());
    platform::CaptureGraph graph;
    graph.AddSourceFilter(platform::ParseTestDevices("testsrc=640x480", platform::MediaKind::Video).at(0), "Video");
    graph.AddSourceFilter(platform::ParseTestDevices("sine", platform::MediaKind::Audio).at(0), "Audio");
    graph.AddWriter(writer, "asf writer");
    if (graph.Connect(platform::MediaKind::Video) != platform::kMediaOk ||
        graph.Connect(platform::MediaKind::Audio) != platform::kMediaOk) {
        state.SkipWithError("graph does not connect");
        return;
    }
    double cpu = 0;
    for (auto _ : state) {
        const double before = ProcessCpuSeconds();
        graph.Run();
        // Waits until both streams have reached kSeconds of media, giving up after 35 s.
        const bool done = graph.WaitForProgress(
            [](const platform::GraphProgress& p) { return p.videoMs >= kSeconds * 1000 && p.audioMs >= kSeconds * 1000; },
            (kSeconds + 30) * 1000);
        graph.Stop();
        if (!done) {
            state.SkipWithError("graph did not record");
            break;
        }
        // Divides by the video actually recorded, which can pass 5,000 ms before Stop: 1.3 CPU
        // seconds over 5,200 ms gives 0.25.
        const double perSecond = (ProcessCpuSeconds() - before) / (graph.Progress().videoMs / 1000.0);
        cpu += perSecond;
        state.SetIterationTime(perSecond);
    }
    std::filesystem::remove(out);
    const double mine = cpu / static_cast<double>(state.iterations());
    state.counters["cpu_ms_per_s"] = mine * 1000;
    // The ratio is reported only when the reference produced a figure in this run.
    if (g_referenceCpuPerSecond > 0) state.counters["vs_ffmpeg"] = mine / g_referenceCpuPerSecond;
}

// The reference first, so that the graph's figure can be set against it.
BENCHMARK(BM_FfmpegReference)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureGraph)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
