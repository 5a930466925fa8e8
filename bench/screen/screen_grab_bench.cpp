// Cost of grabbing the X screen with the screen driver, against a plain
// XGetImage of the whole screen and against `ffmpeg -f x11grab`, all on the
// same X server in the same run: an Xvfb of 1920 x 1080 at 24 bits that the
// benchmark starts for itself, so that nothing else draws on it.
//
// Client CPU is this process's (Google Benchmark's CPU time, or the thread
// CPU spent inside the grab calls for the paced runs); server_us is the X
// server's CPU per grab, read from /proc over the local socket's peer.

#include "bench/screen/xlib_reference.h"
#include "platform/screen/x11_screen_driver.h"
#include "tests/support/private_x_server.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr int kPacedFps = 25;
constexpr int kPacedFrames = 250;

struct Setup {
    std::unique_ptr<bench::XlibScreen> x;
    std::unique_ptr<platform::X11ScreenDriver> driver;
    std::vector<uint8_t> out;
};

// The X server of the whole run, started at first use.
const std::string& Display() {
    static testsupport::PrivateXServer server(1920, 1080);
    return server.DisplayName();
}

// Opens the display and the driver; marks the benchmark skipped without them
// (or when the driver lacks what `options` ask for).
bool Open(benchmark::State& state, Setup& s, platform::X11ScreenDriver::Options options = {}) {
    try {
        s.x = std::make_unique<bench::XlibScreen>(Display());
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return false;
    }
    s.driver = std::make_unique<platform::X11ScreenDriver>(Display(), options);
    int32_t width = 0, height = 0;
    if (!s.driver->Open(&width, &height) || s.driver->UsesSharedMemory() != options.useSharedMemory ||
        !s.driver->UsesDamage()) {
        state.SkipWithError("driver without DAMAGE or MIT-SHM");
        return false;
    }
    s.out.resize(static_cast<size_t>(width) * height * 3);
    state.SetLabel(std::to_string(width) + "x" + std::to_string(height));
    return true;
}

uint64_t ThreadCpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000 + static_cast<uint64_t>(t.tv_nsec) / 1000;
}

void ReportServer(benchmark::State& state, pid_t server, uint64_t before, int64_t grabs) {
    if (grabs > 0) {
        state.counters["server_us"] =
            static_cast<double>(bench::ProcessCpuMicros(server) - before) / static_cast<double>(grabs);
    }
}

// --- unpaced: as many grabs as the benchmark asks ---------------------------

void BM_DriverSmallChange(benchmark::State& state) {
    Setup s;
    if (!Open(state, s)) return;
    platform::ScreenRect rect;
    s.driver->GrabFull(&rect, s.out.data());
    const pid_t server = s.x->ServerPid();
    const uint64_t before = bench::ProcessCpuMicros(server);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.x->Type(n++);
        state.ResumeTiming();
        if (s.driver->GrabChanged(&rect, s.out.data()) != platform::kScreenGrabChanged) {
            state.SkipWithError("typing was not reported");
            break;
        }
    }
    ReportServer(state, server, before, state.iterations());
}

void BM_XGetImageSmallChange(benchmark::State& state) {
    Setup s;
    if (!Open(state, s)) return;
    const pid_t server = s.x->ServerPid();
    const uint64_t before = bench::ProcessCpuMicros(server);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.x->Type(n++);
        state.ResumeTiming();
        s.x->GetImage(0, 0, s.x->Width(), s.x->Height(), s.out.data());
    }
    ReportServer(state, server, before, state.iterations());
}

// Arg 1: over MIT-SHM; 0: the plain GetImage fallback.
void BM_DriverFullGrab(benchmark::State& state) {
    Setup s;
    if (!Open(state, s, {.useSharedMemory = state.range(0) == 1})) return;
    platform::ScreenRect rect;
    const pid_t server = s.x->ServerPid();
    const uint64_t before = bench::ProcessCpuMicros(server);
    for (auto _ : state) {
        if (s.driver->GrabFull(&rect, s.out.data()) != platform::kScreenGrabChanged) {
            state.SkipWithError("full grab failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    ReportServer(state, server, before, state.iterations());
}

void BM_XGetImageFull(benchmark::State& state) {
    Setup s;
    if (!Open(state, s)) return;
    const pid_t server = s.x->ServerPid();
    const uint64_t before = bench::ProcessCpuMicros(server);
    for (auto _ : state) s.x->GetImage(0, 0, s.x->Width(), s.x->Height(), s.out.data());
    state.SetItemsProcessed(state.iterations());
    ReportServer(state, server, before, state.iterations());
}

// --- paced: kPacedFrames grabs at kPacedFps, like a capture loop -------------

// Our grab at the paced rate; arg 0 = full screen each frame, 1 = typing.
void BM_DriverPaced(benchmark::State& state) {
    Setup s;
    if (!Open(state, s)) return;
    const bool typing = state.range(0) == 1;
    platform::ScreenRect rect;
    const pid_t server = s.x->ServerPid();
    for (auto _ : state) {
        const uint64_t serverBefore = bench::ProcessCpuMicros(server);
        uint64_t clientMicros = 0;
        auto next = std::chrono::steady_clock::now();
        for (int frame = 0; frame < kPacedFrames; ++frame) {
            if (typing) s.x->Type(frame);
            const uint64_t t0 = ThreadCpuMicros();
            if (typing) {
                s.driver->GrabChanged(&rect, s.out.data());
            } else {
                s.driver->GrabFull(&rect, s.out.data());
            }
            clientMicros += ThreadCpuMicros() - t0;
            next += std::chrono::microseconds(1000000 / kPacedFps);
            std::this_thread::sleep_until(next);
        }
        state.counters["client_us"] = static_cast<double>(clientMicros) / kPacedFrames;
        ReportServer(state, server, serverBefore, kPacedFrames);
    }
}

struct ChildCost {
    bool ok = false;
    double clientMicros = 0;  // the ffmpeg process
    double serverMicros = 0;  // the X server meanwhile
};

// Runs ffmpeg's x11grab for `frames` frames at kPacedFps, converting to the
// same 24-bit BGR, while this process types at the same rate (when asked),
// so that the server does the same drawing as in BM_DriverPaced.
ChildCost RunX11grab(Setup& s, int frames, bool typing) {
    const std::string size = std::to_string(s.x->Width()) + "x" + std::to_string(s.x->Height());
    std::vector<std::string> args{"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "x11grab", "-draw_mouse", "0",
                                  "-framerate", std::to_string(kPacedFps), "-video_size", size, "-i",
                                  s.x->DisplayName(), "-frames:v", std::to_string(frames), "-pix_fmt", "bgr24",
                                  "-f", "rawvideo", "-y", "/dev/null"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t server = s.x->ServerPid();
    const uint64_t serverBefore = bench::ProcessCpuMicros(server);
    ChildCost cost;
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) return cost;
    int status = 0;
    rusage usage{};
    int frame = 0;
    auto next = std::chrono::steady_clock::now();
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (typing) s.x->Type(frame++);
        next += std::chrono::microseconds(1000000 / kPacedFps);
        std::this_thread::sleep_until(next);
    }
    cost.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    cost.clientMicros = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    cost.serverMicros = static_cast<double>(bench::ProcessCpuMicros(server) - serverBefore);
    return cost;
}

// ffmpeg's per-frame cost without its start-up: the difference between a
// long and a short run, over the difference in frames.
void BM_FfmpegX11grabPaced(benchmark::State& state) {
    Setup s;
    if (!Open(state, s)) return;
    const bool typing = state.range(0) == 1;
    constexpr int kShort = 10;
    for (auto _ : state) {
        const ChildCost shortRun = RunX11grab(s, kShort, typing);
        const ChildCost longRun = RunX11grab(s, kShort + kPacedFrames, typing);
        if (!shortRun.ok || !longRun.ok) {
            state.SkipWithError("ffmpeg x11grab failed");
            return;
        }
        state.counters["client_us"] = (longRun.clientMicros - shortRun.clientMicros) / kPacedFrames;
        state.counters["server_us"] = (longRun.serverMicros - shortRun.serverMicros) / kPacedFrames;
    }
}

BENCHMARK(BM_DriverSmallChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_XGetImageSmallChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DriverFullGrab)->ArgName("shm")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_XGetImageFull)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_DriverPaced)->ArgName("typing")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FfmpegX11grabPaced)->ArgName("typing")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
