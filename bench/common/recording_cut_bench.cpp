// RecordingFile::Cut against copying the same file, side by side in one run.
//
// The recording: an hour of a synthetic 1080p lesson (bench::MakeLesson) at
// 5 records a second, JPEG quality 100 (the recorder's default), a full
// frame every 120 s (the grabber's period), written once. Each iteration
// cuts ten 30 s spans from it into a new file and, alternating which goes
// first, copies the recording's bytes with read() and write() in 1 MiB
// blocks, so both meet the same page cache. "ratio" is the cut's time over
// the copy's; the goal is at most 2.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/jpeg/synthetic_lesson.h"
#include "common/recording_file.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using common::RecordingFile;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

const std::filesystem::path& Folder() {
    static const testsupport::TempDir folder;
    return folder.path();
}

struct HourLesson {
    std::string path = (Folder() / "hour.kvd").string();
    size_t records = 0;
    uint64_t bytes = 0;

    HourLesson() {
        RecordingFile file(path, RecordingFile::Create);
        if (!file.Open()) std::abort();
        bench::LessonPlan plan;
        plan.lastTime = 3'600'000 - 200;
        plan.frameMs = 200;
        plan.keyPeriodMs = 120'000;
        bench::MakeLesson(plan, [&](const common::tagINDEX& made, const std::vector<uint8_t>& jpeg) {
            common::tagINDEX record = made;
            record.data = const_cast<uint8_t*>(jpeg.data());
            if (!file.Append(record)) std::abort();
            ++records;
        });
        if (!file.Close()) std::abort();
        bytes = std::filesystem::file_size(path);
    }
};

const HourLesson& TheLesson() {
    static const HourLesson lesson;
    return lesson;
}

// Ten 30 s spans spread over the hour, each at another place in the full
// frames' period, so that the joins lie 30 s to 110 s after a full frame.
std::vector<common::CutSpan> TenSpans() {
    std::vector<common::CutSpan> spans;
    for (uint32_t k = 0; k < 10; ++k) {
        const uint32_t start = 150'000 + k * 341'000;
        spans.push_back({start, start + 30'000});
    }
    return spans;
}

void CopyFile(const std::string& from, const std::string& to) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in < 0 || out < 0) std::abort();
    std::vector<char> block(1 << 20);
    for (;;) {
        const ssize_t n = read(in, block.data(), block.size());
        if (n < 0) std::abort();
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t written = write(out, block.data() + done, static_cast<size_t>(n - done));
            if (written <= 0) std::abort();
            done += written;
        }
    }
    close(in);
    close(out);
}

void BM_CutTenSpansAgainstCopy(benchmark::State& state) {
    const HourLesson& lesson = TheLesson();
    const std::vector<common::CutSpan> spans = TenSpans();
    const std::string cutPath = (Folder() / "cut.kvd").string();
    const std::string copyPath = (Folder() / "copy.kvd").string();
    double cutSeconds = 0;
    double copySeconds = 0;
    common::CutReport report;
    bool cutFirst = true;
    for (auto _ : state) {
        Clock::duration cutTime{};
        Clock::duration copyTime{};
        for (int pass = 0; pass < 2; ++pass) {
            const auto start = Clock::now();
            if ((pass == 0) == cutFirst) {
                RecordingFile source(lesson.path, RecordingFile::SharedRead);
                if (!source.Open() || !source.Cut(cutPath, spans, report)) std::abort();
                cutTime = Clock::now() - start;
            } else {
                CopyFile(lesson.path, copyPath);
                copyTime = Clock::now() - start;
            }
        }
        cutFirst = !cutFirst;
        state.SetIterationTime(Seconds(cutTime));
        cutSeconds += Seconds(cutTime);
        copySeconds += Seconds(copyTime);
    }
    state.counters["records"] = static_cast<double>(lesson.records);
    state.counters["MB"] = static_cast<double>(lesson.bytes) / 1e6;
    state.counters["seams"] = static_cast<double>(report.seams);
    state.counters["copy_ms"] = copySeconds * 1000 / static_cast<double>(state.iterations());
    state.counters["ratio"] = cutSeconds / copySeconds;
}
BENCHMARK(BM_CutTenSpansAgainstCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace
