// A recording opened by URL from nginx on loopback, against libcurl fetching
// the same bytes in the same run:
//   - Download: Open until every payload is in the buffer, against one plain
//     GET of the whole file into memory (throughput, MB/s of the file);
//   - FirstPayload: Open until the first payload can be read, against one
//     plain GET of the first batch's bytes on a new connection;
//   - FirstPlay: Open until the reader's event lets a playback thread start
//     (the download 3 s of play ahead), for reference beside FirstPayload.
// The recording is a synthetic lesson shaped like a recorded one: 1024 x 768,
// a full frame every 10 s, small rectangles at 5 per second, 5 minutes.
#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <cstring>
#include <memory>
#include <random>
#include <thread>

#include "common/recording_file.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_dir.h"

namespace {

using common::RecordingFile;

struct Served {
    testsupport::TempDir root;
    std::unique_ptr<testsupport::NginxServer> nginx;
    std::string url;
    uint64_t length = 0;
    uint32_t firstBatchBegin = 0;
    uint32_t firstBatchEnd = 0;  // one past
};

Served& Lesson() {
    // Destroyed at exit, which ends nginx.
    static const std::unique_ptr<Served> served = [] {
        auto s = std::make_unique<Served>();
        const std::string path = (s->root / "lesson.kvd").string();
        RecordingFile writer(path, RecordingFile::Create);
        if (!writer.Open()) std::abort();
        std::mt19937 random(7);
        std::vector<uint8_t> payload(200'000);
        for (uint8_t& b : payload) b = static_cast<uint8_t>(random());
        for (uint32_t time = 0; time < 300'000; time += 200) {
            common::tagINDEX record;
            record.type = 1;
            record.time = time;
            const bool full = time % 10'000 == 0;
            record.rect = full ? common::Rect{0, 0, 1024, 768} : common::Rect{64, 64, 64 + 256, 64 + 128};
            record.size = full ? 120'000 + random() % 40'000 : 2'000 + random() % 28'000;
            record.data = payload.data();
            if (!writer.Append(record)) std::abort();
        }
        if (!writer.Close()) std::abort();
        s->length = std::filesystem::file_size(path);
        s->nginx = std::make_unique<testsupport::NginxServer>(s->root.path());
        s->url = s->nginx->Url("lesson.kvd");
        RecordingFile probe(path, RecordingFile::SharedRead);
        if (!probe.Open()) std::abort();
        // The first batch: payloads from the first until past 64 KiB.
        s->firstBatchBegin = probe.records()[0].offset;
        uint32_t end = s->firstBatchBegin;
        for (const auto& r : probe.records()) {
            end = r.offset + r.size;
            if (end - s->firstBatchBegin > 65'536) break;
        }
        s->firstBatchEnd = end;
        return s;
    }();
    return *served;
}

size_t Collect(char* data, size_t size, size_t count, void* user) {
    auto* out = static_cast<std::vector<uint8_t>*>(user);
    out->insert(out->end(), data, data + size * count);
    return size * count;
}

// The reference: libcurl's easy interface, one GET, body into memory.
void PlainGet(const std::string& url, const std::string& range, std::vector<uint8_t>& body) {
    body.clear();
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    if (!range.empty()) curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
    if (curl_easy_perform(curl) != CURLE_OK) std::abort();
    curl_easy_cleanup(curl);
}

void BM_CurlWholeFile(benchmark::State& state) {
    Served& s = Lesson();
    std::vector<uint8_t> body;
    body.reserve(s.length);
    for (auto _ : state) {
        PlainGet(s.url, "", body);
        if (body.size() != s.length) std::abort();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.length));
}

void BM_Download(benchmark::State& state) {
    Served& s = Lesson();
    for (auto _ : state) {
        auto reader = std::make_unique<RecordingFile>(s.url, RecordingFile::SharedRead);
        RecordingFile& file = *reader;
        if (!file.Open()) std::abort();
        // Payloads arrive in record order, the last one last.
        const size_t last = file.records().size() - 1;
        while (!file.IsFetched(last)) std::this_thread::yield();
        state.PauseTiming();  // the reader's teardown is not part of the download
        reader.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.length));
}

void BM_CurlFirstBatch(benchmark::State& state) {
    Served& s = Lesson();
    const std::string range = std::to_string(s.firstBatchBegin) + "-" + std::to_string(s.firstBatchEnd - 1);
    std::vector<uint8_t> body;
    for (auto _ : state) PlainGet(s.url, range, body);
}

void BM_FirstPayload(benchmark::State& state) {
    Served& s = Lesson();
    for (auto _ : state) {
        auto reader = std::make_unique<RecordingFile>(s.url, RecordingFile::SharedRead);
        RecordingFile& file = *reader;
        if (!file.Open()) std::abort();
        while (!file.IsFetched(0)) std::this_thread::yield();
        state.PauseTiming();
        reader.reset();
        state.ResumeTiming();
    }
}

void BM_FirstPlay(benchmark::State& state) {
    Served& s = Lesson();
    for (auto _ : state) {
        auto reader = std::make_unique<RecordingFile>(s.url, RecordingFile::SharedRead);
        RecordingFile& file = *reader;
        if (!file.Open()) std::abort();
        file.bufferEvent()->Wait();
        state.PauseTiming();
        reader.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_CurlWholeFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Download)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlFirstBatch)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FirstPayload)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FirstPlay)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
