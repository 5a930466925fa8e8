// RecordingFile against the machine's plain file I/O, side by side in one
// run. Each Append iteration appends one record and, alternating which goes
// first, writes the same payload with write() to a second file, so "ratio"
// (Append's speed over the plain write's) is measured under the same disk and
// page-cache conditions. LoadIndex of a full index (324,000 records) is
// measured the same way against reading the same index bytes with read(),
// and Cut of ten spans from an hour's recording against copying its bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/jpeg/synthetic_lesson.h"
#include "common/recording_file.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using common::RecordingFile;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A folder for the benchmark's files, under $TMPDIR, removed at exit.
const std::filesystem::path& Folder() {
    static const testsupport::TempDir folder;
    return folder.path();
}

// The reference: plain sequential write() to a file of its own.
class PlainWriter {
public:
    explicit PlainWriter(const std::filesystem::path& path)
        : fd_(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {
        if (fd_ < 0) std::abort();
    }
    ~PlainWriter() { close(fd_); }
    void Write(const uint8_t* data, size_t size) {
        for (size_t done = 0; done < size;) {
            const ssize_t n = write(fd_, data + done, size - done);
            if (n <= 0) std::abort();
            done += static_cast<size_t>(n);
        }
    }
    void Restart() {
        if (ftruncate(fd_, 0) != 0 || lseek(fd_, 0, SEEK_SET) != 0) std::abort();
    }

private:
    int fd_;
};

void BM_Append(benchmark::State& state) {
    const size_t payloadSize = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> payload(payloadSize);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 131 + 7);
    // Both files start again after 1 GiB, far from the format's 2 GiB limit
    // and its 324,000 records.
    const size_t perFile = std::min<size_t>((size_t{1} << 30) / payloadSize, RecordingFile::kMaxRecords);

    const auto path = Folder() / "append.kvd";
    auto recording = std::make_unique<RecordingFile>(path.string(), RecordingFile::Create);
    if (!recording->Open()) std::abort();
    PlainWriter plain(Folder() / "plain.bin");

    double appendSeconds = 0;
    double plainSeconds = 0;
    size_t inFile = 0;
    bool appendFirst = true;
    uint32_t time = 0;
    for (auto _ : state) {
        if (inFile == perFile) {
            recording = std::make_unique<RecordingFile>(path.string(), RecordingFile::Create);
            if (!recording->Open()) std::abort();
            plain.Restart();
            inFile = 0;
        }
        Clock::duration appendTime{};
        Clock::duration plainTime{};
        for (int pass = 0; pass < 2; ++pass) {
            const bool runAppend = (pass == 0) == appendFirst;
            const auto start = Clock::now();
            if (runAppend) {
                common::tagINDEX record;
                record.type = 1;
                record.time = time += 40;
                record.size = static_cast<uint32_t>(payloadSize);
                record.rect = {0, 0, 1024, 768};
                record.data = payload.data();
                if (!recording->Append(record)) std::abort();
                appendTime = Clock::now() - start;
            } else {
                plain.Write(payload.data(), payloadSize);
                plainTime = Clock::now() - start;
            }
        }
        appendFirst = !appendFirst;
        ++inFile;
        state.SetIterationTime(Seconds(appendTime));
        appendSeconds += Seconds(appendTime);
        plainSeconds += Seconds(plainTime);
    }
    const double megabytes = double(payloadSize) * state.iterations() / 1e6;
    state.counters["MB/s"] = megabytes / appendSeconds;
    state.counters["plain_MB/s"] = megabytes / plainSeconds;
    state.counters["ratio"] = plainSeconds / appendSeconds;
}
BENCHMARK(BM_Append)->Arg(4 * 1024)->Arg(256 * 1024)->MinTime(2.0)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A finalised recording with a full index, written once.
const std::filesystem::path& FullIndex() {
    static const std::filesystem::path path = [] {
        const auto p = Folder() / "full.kvd";
        RecordingFile file(p.string(), RecordingFile::Create);
        if (!file.Open()) std::abort();
        for (uint32_t i = 0; i < RecordingFile::kMaxRecords; ++i) {
            common::tagINDEX record;
            record.type = 1;
            record.time = i * 40;
            record.rect = i % 25 == 0 ? common::Rect{0, 0, 1024, 768} : common::Rect{64, 64, 320, 200};
            if (!file.Append(record)) std::abort();
        }
        if (!file.Close()) std::abort();
        return p;
    }();
    return path;
}

void BM_LoadIndex(benchmark::State& state) {
    const auto& path = FullIndex();
    std::vector<uint8_t> bytes(RecordingFile::kDataStart);
    double loadSeconds = 0;
    double readSeconds = 0;
    bool loadFirst = true;
    for (auto _ : state) {
        Clock::duration loadTime{};
        Clock::duration readTime{};
        for (int pass = 0; pass < 2; ++pass) {
            const bool runLoad = (pass == 0) == loadFirst;
            const auto start = Clock::now();
            if (runLoad) {
                RecordingFile file(path.string(), RecordingFile::SharedRead);
                if (!file.Open() || file.records().size() != RecordingFile::kMaxRecords) std::abort();
                loadTime = Clock::now() - start;
            } else {
                const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
                size_t done = 0;
                while (done < bytes.size()) {
                    const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
                    if (n <= 0) std::abort();
                    done += static_cast<size_t>(n);
                }
                close(fd);
                benchmark::DoNotOptimize(bytes.data());
                readTime = Clock::now() - start;
            }
        }
        loadFirst = !loadFirst;
        state.SetIterationTime(Seconds(loadTime));
        loadSeconds += Seconds(loadTime);
        readSeconds += Seconds(readTime);
    }
    state.counters["records/s"] = double(RecordingFile::kMaxRecords) * state.iterations() / loadSeconds;
    state.counters["read_MB/s"] = double(RecordingFile::kDataStart) * state.iterations() / 1e6 / readSeconds;
    state.counters["ratio"] = readSeconds / loadSeconds;
}
BENCHMARK(BM_LoadIndex)->UseManualTime()->Unit(benchmark::kMillisecond);

// The cut's recording: an hour of a synthetic 1080p lesson
// (bench::MakeLesson) at 5 records a second, JPEG quality 100 (the
// recorder's default), a full frame every 120 s (the grabber's period),
// written once.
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

// Each iteration cuts ten 30 s spans from the hour into a new file and,
// alternating which goes first, copies the recording's bytes with read() and
// write() in 1 MiB blocks to a new file (neither output exists beforehand).
// "ratio" is the cut's time over the copy's; the goal is at most 2.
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
            // Both write a new file: replacing an existing one costs more on
            // ext4, which writes a file that replaces another back at once.
            std::filesystem::remove(cutPath);
            std::filesystem::remove(copyPath);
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
