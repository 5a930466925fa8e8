// The play engine on a synthetic 1080p lesson: two full frames 120 s apart
// with partial rectangles at 10 frames a second between them (small caret
// and cursor changes, lines of text, now and then a dialog), JPEG quality
// 100 (the recorder's default).
//
// - Seek latency at the worst point, just before the second full frame:
//   from PlayEngine::Seek until the playback thread has rebuilt the picture
//   (the full frame and the 1,199 rectangles after it) and drawn it, against
//   the same decodes, pastes and draw made straight on the codec and canvas
//   (every record, no engine), and against one decode of the full frame
//   alone (the least a rebuild costs). The goal: under 50 ms, also when
//   the process may use only two processors (taskset -c 0,1).
// - CPU of the playback thread per second of playback, against the same
//   decodes, pastes and presents made straight on this thread.
//
// Time is driven: the playback thread's 10 ms sleeps park until the
// benchmark lets them go (seeks) or move a fake clock at once (playback), so
// what is measured is work, not waiting. The ui runs headless.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include "bench/jpeg/synthetic_lesson.h"
#include "common/frame_canvas.h"
#include "common/ijl_jpeg_lib.h"
#include "common/recording_file.h"
#include "pellorin/play_engine.h"
#include "platform/base/tick.h"
#include "platform/ui/screen.h"
#include "platform/ui/testing.h"
#include "platform/ui/window.h"
#include "tests/support/stepped_time.h"

namespace {

namespace ui = platform::ui;
using Clock = std::chrono::steady_clock;
using common::Rect;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr uint32_t kKeyPeriodMs = 120'000;
constexpr uint32_t kFrameMs = 100;  // 10 frames a second
constexpr int kQuality = 100;
constexpr uint32_t kWorstSeek = kKeyPeriodMs - kFrameMs / 2;  // just before the second full frame

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The lesson: records and payloads, written once to a temporary file.
struct Lesson {
    std::filesystem::path folder;
    std::string path;
    std::vector<common::tagINDEX> records;
    std::vector<std::vector<uint8_t>> payloads;

    Lesson() {
        bench::LessonPlan plan;
        plan.width = kWidth;
        plan.height = kHeight;
        plan.lastTime = kKeyPeriodMs;
        plan.frameMs = kFrameMs;
        plan.keyPeriodMs = kKeyPeriodMs;
        plan.quality = kQuality;
        bench::MakeLesson(plan, [&](const common::tagINDEX& record, const std::vector<uint8_t>& jpeg) {
            records.push_back(record);
            payloads.push_back(jpeg);
        });

        char pattern[] = "/tmp/pellorin-bench-XXXXXX";
        folder = mkdtemp(pattern);
        path = (folder / "lesson.kvd").string();
        common::RecordingFile file(path, common::RecordingFile::Create);
        file.Open();
        for (size_t i = 0; i < records.size(); ++i) {
            records[i].data = payloads[i].data();
            file.Append(records[i]);
        }
        file.Close();
    }

    ~Lesson() { std::filesystem::remove_all(folder); }

    // The last record before `time`.
    size_t Before(uint32_t time) const {
        size_t i = 0;
        while (i + 1 < records.size() && records[i + 1].time < time) ++i;
        return i;
    }
};

Lesson& TheLesson() {
    static Lesson lesson;
    return lesson;
}

// A reference step: record i decoded straight into the canvas's scratch
// picture and pasted, skipped when it does not decode (as the engine does).
void DecodeAndPaste(const Lesson& lesson, size_t i, common::IJL_JpegLib& codec, common::FrameCanvas& canvas) {
    const common::tagINDEX& record = lesson.records[i];
    if (codec.Decode(record.rect, canvas.Scratch(), canvas.ScratchSize(), lesson.payloads[i].data(),
                     lesson.payloads[i].size()) == 0) {
        canvas.Paste(record.rect, false);
    }
}

// A headless window the size of the screen.
struct Screen {
    ui::Window window = ui::Window::None;
    Screen() {
        ui::testing::SetHeadlessScreenSize({kWidth, kHeight});
        ui::WindowClass windowClass;
        windowClass.name = "PellorinBench";
        windowClass.proc = ui::DefWindowProc;
        ui::RegisterWindowClass(windowClass);
        ui::WindowParams params;
        params.className = "PellorinBench";
        params.style = ui::WS_POPUP | ui::WS_VISIBLE;
        params.rect = ui::Rect::FromSize(0, 0, kWidth, kHeight);
        window = ui::CreateWindow(params);
    }
    ~Screen() {
        ui::DestroyWindow(window);
        ui::UnregisterWindowClass("PellorinBench");
    }
};

// Sleeps park until released (Step), or pass at once (free run); either
// way they move the fake clock. Records the sleeping thread's CPU time.
class DrivenTime : public testsupport::SteppedTime {
public:
    DrivenTime() : SteppedTime(5000) {}

    // Free run until the clock reaches `tick`; returns the playback
    // thread's CPU seconds between its first and its last sleep.
    double MeasureFreeRunUntil(uint32_t tick) {
        firstSleepCpu_ = -1;
        RunFreeUntil(tick);
        return lastSleepCpu_ - firstSleepCpu_;
    }

protected:
    void Sleeping() override {
        const double cpu = ThreadCpuSeconds();
        lastSleepCpu_ = cpu;
        if (firstSleepCpu_ < 0) firstSleepCpu_ = cpu;
    }

private:
    std::atomic<double> firstSleepCpu_{-1};
    std::atomic<double> lastSleepCpu_{0};
};

void BM_SeekWorstPoint(benchmark::State& state) {
    Lesson& lesson = TheLesson();
    Screen screen;
    DrivenTime time;
    pellorin::PlayEngine engine(screen.window);
    engine.Open(lesson.path);
    engine.StartPause();
    time.WaitParked();
    double cpu = 0;
    for (auto _ : state) {
        const double cpuStart = ProcessCpuSeconds();
        const auto start = Clock::now();
        engine.Seek(kWorstSeek);
        time.Step();  // the pass that rebuilds and draws
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        cpu += ProcessCpuSeconds() - cpuStart;
    }
    // The work of one seek on all threads: what two processors share.
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["records"] = static_cast<double>(lesson.Before(kWorstSeek) + 1);
    // Sized from the processors this process may use (run it under
    // taskset -c 0,1 to see the seek on two).
    state.counters["decoders"] = pellorin::RebuildPipeline::DefaultWorkers();
    time.FreeRun(true);
    engine.Stop();
}
BENCHMARK(BM_SeekWorstPoint)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// What the rebuild does, made straight on the codec and the canvas: every
// record from the full frame to the worst point decoded and pasted, then
// drawn.
void BM_SeekReferenceDecodeAll(benchmark::State& state) {
    Lesson& lesson = TheLesson();
    Screen screen;
    common::IJL_JpegLib codec(100, 24);
    common::FrameCanvas canvas;
    canvas.Resize({0, 0, kWidth, kHeight});
    const size_t last = lesson.Before(kWorstSeek);
    for (auto _ : state) {
        canvas.Paste({}, true);
        for (size_t i = 0; i <= last; ++i) DecodeAndPaste(lesson, i, codec, canvas);
        canvas.Draw(screen.window, 0, 0, kWidth, kHeight, false, false);
    }
}
BENCHMARK(BM_SeekReferenceDecodeAll)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The least any rebuild costs: the full frame decoded and drawn.
void BM_SeekReferenceFullFrame(benchmark::State& state) {
    Lesson& lesson = TheLesson();
    Screen screen;
    common::IJL_JpegLib codec(100, 24);
    common::FrameCanvas canvas;
    canvas.Resize({0, 0, kWidth, kHeight});
    for (auto _ : state) {
        DecodeAndPaste(lesson, 0, codec, canvas);
        canvas.Draw(screen.window, 0, 0, kWidth, kHeight, false, false);
    }
}
BENCHMARK(BM_SeekReferenceFullFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// CPU milliseconds of the playback thread per second of playback.
void BM_PlaybackCpu(benchmark::State& state) {
    Lesson& lesson = TheLesson();
    Screen screen;
    DrivenTime time;
    pellorin::PlayEngine engine(screen.window);
    engine.Open(lesson.path);
    constexpr uint32_t kSpan = 60'000;  // one minute of the lesson
    for (auto _ : state) {
        engine.StartPause();
        time.WaitParked();
        const double cpu = time.MeasureFreeRunUntil(time.Now() + kSpan);
        state.SetIterationTime(cpu);
        state.counters["cpu_ms_per_s"] = cpu * 1000.0 / (kSpan / 1000.0);
        time.FreeRun(true);
        engine.Stop();
        time.FreeRun(false);
    }
}
BENCHMARK(BM_PlaybackCpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The same minute's decodes, pastes and presents straight on this thread.
void BM_PlaybackReference(benchmark::State& state) {
    Lesson& lesson = TheLesson();
    Screen screen;
    common::IJL_JpegLib codec(100, 24);
    common::FrameCanvas canvas;
    canvas.Resize({0, 0, kWidth, kHeight});
    constexpr uint32_t kSpan = 60'000;
    for (auto _ : state) {
        const double start = ThreadCpuSeconds();
        for (size_t i = 0; i < lesson.records.size() && lesson.records[i].time <= kSpan; ++i) {
            DecodeAndPaste(lesson, i, codec, canvas);
            canvas.Draw(screen.window, 0, 0, kWidth, kHeight, false, false);
        }
        const double cpu = ThreadCpuSeconds() - start;
        state.SetIterationTime(cpu);
        state.counters["cpu_ms_per_s"] = cpu * 1000.0 / (kSpan / 1000.0);
    }
}
BENCHMARK(BM_PlaybackReference)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
