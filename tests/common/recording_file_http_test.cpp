// RecordingFile opened by URL, against the loopback test server.
#include "common/recording_file.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/base/debug_output.h"
#include "platform/base/tick.h"
#include "tests/common/recording_test_files.h"
#include "tests/support/bounded_wait.h"
#include "tests/support/loopback_http_server.h"

namespace {

using common::RecordingFile;
using testfiles::Bytes;
using testfiles::Payload;
using testfiles::Record;
using testfiles::RecordingBytes;
using testsupport::LoopbackHttpServer;

constexpr size_t kCapacity = 5'760'000;

// Records 100 ms apart; every tenth one repaints the full area (a key frame
// in a recording without markers), the others a part of it.
Bytes Lesson(size_t count, uint32_t payloadSize) {
    RecordingBytes file = RecordingBytes::Current();
    for (size_t i = 0; i < count; ++i) {
        const common::Rect rect = i % 10 == 0 ? testfiles::kFullArea : testfiles::kPartArea;
        file.Add(Record(static_cast<uint32_t>(i * 100), payloadSize, rect), Payload(payloadSize, static_cast<uint8_t>(i)));
    }
    return file.Build();
}

class RecordingFileHttpTest : public ::testing::Test {
protected:
    std::string Url(const std::string& path = "dir/a.kvd") const { return server_.Url(path); }

    // The download thread sets the event every pass once it stands at the
    // end; it never gets there while a payload is missing.
    static void WaitUntilDownloaded(RecordingFile& file) {
        for (;;) {
            bool all = file.downloadCursor() == file.records().size();
            for (size_t i = 0; all && i < file.records().size(); ++i) all = file.IsFetched(i);
            if (all) return;
            file.bufferEvent()->Wait();
            file.bufferEvent()->Reset();
        }
    }

    // Every payload read from `file` equals the bytes at its offset in `bytes`.
    static void ExpectPayloadsOf(RecordingFile& file, const Bytes& bytes) {
        std::vector<uint8_t> buffer(kCapacity);
        common::tagINDEX record;
        record.data = buffer.data();
        size_t frames = 0;
        for (int result; (result = file.NextFrame(record, kCapacity, false, frames == 0)) != RecordingFile::kEnd;) {
            ++frames;
            if (record.size <= 1) continue;
            ASSERT_EQ(result, RecordingFile::kFrame);
            ASSERT_TRUE(std::equal(buffer.begin(), buffer.begin() + record.size, bytes.begin() + record.offset))
                << "record at " << record.time;
        }
        EXPECT_EQ(frames, file.records().size());
    }

    // Opens `file` with every request of the download held at the server's
    // gate, and returns once the first one stands there.
    void HoldTheDownload(RecordingFile& file) {
        LoopbackHttpServer::Faults gated;
        gated.gated = true;
        server_.SetFaults(gated);
        server_.Permit(3);  // the length, the header and the index
        ASSERT_TRUE(file.Open());
        server_.WaitForHeld(1);
    }

    std::vector<std::string> Ranges() const {
        std::vector<std::string> ranges;
        for (const auto& request : server_.Requests()) ranges.push_back(request.range);
        return ranges;
    }

    // Sleeps in the download thread pass at once; only the abort can end a
    // stalled request.
    platform::ScopedFakeTime fake_{1000};
    LoopbackHttpServer server_;
};

struct LayoutCase {
    const char* name;
    Bytes (*build)();
    std::vector<std::string> opening;  // the requests Open makes, by Range header
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

RecordingBytes ThreeRecords(RecordingBytes file) {
    for (uint32_t i = 0; i < 3; ++i) file.Add(Record(i * 100, 1000), Payload(1000, static_cast<uint8_t>(i)));
    return file;
}

const LayoutCase kLayouts[] = {
    {"Finalised", [] { return ThreeRecords(RecordingBytes::Current()).Build(); }, {"", "bytes=0-3", "bytes=4-99"}},
    {"Unfinalised",
     [] { return ThreeRecords(RecordingBytes::Current()).Unfinalised().Build(); },
     {"", "bytes=0-3", "bytes=4-10368003"}},
    {"OlderLayout", [] { return ThreeRecords(RecordingBytes::Older()).Build(); }, {"", "bytes=0-3", "bytes=0-1151999"}},
};

class Layouts : public RecordingFileHttpTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(Layouts, OpenAsksForTheLengthTheHeaderAndTheIndex) {
    const Bytes bytes = GetParam().build();
    server_.Serve("dir/a.kvd", bytes);
    RecordingFile file(Url(), RecordingFile::SharedRead);
    ASSERT_TRUE(file.Open());
    const std::vector<std::string> ranges = Ranges();
    ASSERT_GE(ranges.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(ranges.begin(), ranges.begin() + 3), GetParam().opening);
    EXPECT_EQ(server_.Requests().front().target, "/dir/a.kvd");
    EXPECT_EQ(file.records().size(), 3u);
    EXPECT_EQ(file.remoteSize(), bytes.size());
    // The three payloads, 3,000 bytes in all, make one batch.
    WaitUntilDownloaded(file);
    const uint32_t first = file.records()[0].offset;
    EXPECT_EQ(Ranges().at(3), "bytes=" + std::to_string(first) + "-" + std::to_string(first + 2999));
    EXPECT_EQ(file.downloadedUpTo(), 200u);
    ExpectPayloadsOf(file, bytes);
}

INSTANTIATE_TEST_SUITE_P(Http, Layouts, ::testing::ValuesIn(kLayouts));

struct FailureCase {
    const char* name;
    LoopbackHttpServer::Faults faults;
    const char* path;  // what the URL asks for after the host
    Bytes (*build)();
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

LoopbackHttpServer::Faults Faults(void (*change)(LoopbackHttpServer::Faults&)) {
    LoopbackHttpServer::Faults faults;
    change(faults);
    return faults;
}

Bytes Good() { return ThreeRecords(RecordingBytes::Current()).Build(); }

const FailureCase kFailures[] = {
    {"NoObjectName", {}, "", Good},
    {"NotFound", {}, "dir/missing.kvd", Good},
    {"ServerError", Faults([](auto& f) { f.status = 500; }), "dir/a.kvd", Good},
    {"NoContentLength", Faults([](auto& f) { f.noContentLength = true; }), "dir/a.kvd", Good},
    {"LengthPast2GiB", Faults([](auto& f) { f.contentLength = "2147483648"; }), "dir/a.kvd", Good},
    {"LengthZero", Faults([](auto& f) { f.contentLength = "0"; }), "dir/a.kvd", Good},
    {"RangeIgnored", Faults([](auto& f) { f.ignoreRange = true; }), "dir/a.kvd", Good},
    {"WrongRangeStart", Faults([](auto& f) { f.rangeStartShift = 4; }), "dir/a.kvd", Good},
    {"IndexCutShort", Faults([](auto& f) { f.closeAfter = 40; }), "dir/a.kvd", Good},
    {"EmptyIndex", {}, "dir/a.kvd", [] { return RecordingBytes::Current().Unfinalised().Build(); }},
    {"TooShortForAHeader", {}, "dir/a.kvd", [] { return Bytes{'0', '0'}; }},
};

class OpenFailures : public RecordingFileHttpTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(OpenFailures, LeaveNoDownloadAndLogNoPassword) {
    const FailureCase& c = GetParam();
    server_.Serve("dir/a.kvd", c.build());
    server_.SetFaults(c.faults);
    platform::DebugCapture debug;
    {
        const std::string url = "http://user:secret@127.0.0.1:" + std::to_string(server_.port()) + "/" + c.path;
        RecordingFile file(url, RecordingFile::SharedRead);
        EXPECT_FALSE(file.Open());
        EXPECT_TRUE(file.records().empty());
        EXPECT_TRUE(file.bufferEvent()->IsSet());
    }
    const size_t requests = server_.Requests().size();
    EXPECT_LE(requests, 3u);  // the length, the header and the index at most: no download
    EXPECT_FALSE(debug.Lines().empty());
    EXPECT_FALSE(debug.Contains("secret"));
}

INSTANTIATE_TEST_SUITE_P(Http, OpenFailures, ::testing::ValuesIn(kFailures));

TEST_F(RecordingFileHttpTest, NoServerMeansNoOpen) {
    std::string url;
    {
        LoopbackHttpServer gone;
        url = gone.Url("a.kvd");
    }
    RecordingFile file(url, RecordingFile::SharedRead);
    EXPECT_FALSE(file.Open());
}

TEST_F(RecordingFileHttpTest, ASecondOpenStartsNoSecondDownload) {
    const Bytes bytes = Lesson(30, 30000);
    server_.Serve("dir/a.kvd", bytes);
    RecordingFile file(Url(), RecordingFile::SharedRead);
    ASSERT_TRUE(file.Open());
    WaitUntilDownloaded(file);
    const size_t requests = server_.Requests().size();
    common::tagINDEX record;
    std::vector<uint8_t> buffer(kCapacity);
    record.data = buffer.data();
    file.NextFrame(record, kCapacity, false, false);
    EXPECT_EQ(file.playCursor(), 1u);
    EXPECT_TRUE(file.Open());
    EXPECT_EQ(file.playCursor(), 0u);
    EXPECT_EQ(server_.Requests().size(), requests);
    // Every payload has arrived once and reads as in the file: 900,000 bytes
    // in batches of just over 64 KiB (three 30,000-byte payloads each).
    EXPECT_EQ(requests, 3u + 10u);
    ExpectPayloadsOf(file, bytes);
}

TEST_F(RecordingFileHttpTest, ASeekDownloadsFromTheKeyFrameBeforeIt) {
    const Bytes bytes = Lesson(40, 20000);
    server_.Serve("dir/a.kvd", bytes);
    RecordingFile file(Url(), RecordingFile::SharedRead);
    HoldTheDownload(file);  // at its first batch, records 0 to 3
    ASSERT_TRUE(file.Seek(2550));
    EXPECT_EQ(file.playCursor(), 25u);
    server_.Permit(1);
    const auto requests = server_.WaitForRequests(5);
    const uint32_t keyFrame = file.records()[20].offset;  // the full frame before record 25
    EXPECT_EQ(requests[4].range.rfind("bytes=" + std::to_string(keyFrame) + "-", 0), 0u) << requests[4].range;
    EXPECT_FALSE(file.IsFetched(25));
    server_.Permit(100);
    WaitUntilDownloaded(file);
    ExpectPayloadsOf(file, bytes);
}

struct BadAnswerCase {
    const char* name;
    LoopbackHttpServer::Faults faults;
};

void PrintTo(const BadAnswerCase& c, std::ostream* os) { *os << c.name; }

const BadAnswerCase kBadAnswers[] = {
    {"RangeIgnored", Faults([](auto& f) { f.ignoreRange = true; })},
    {"WrongRangeStart", Faults([](auto& f) { f.rangeStartShift = -100; })},
    {"ShortBody", Faults([](auto& f) { f.closeAfter = 500; })},
    {"NotFound", Faults([](auto& f) { f.status = 404; })},
};

class BadPayloadAnswers : public RecordingFileHttpTest, public ::testing::WithParamInterface<BadAnswerCase> {};

TEST_P(BadPayloadAnswers, AreNeverUsedAndAskedForAgain) {
    const Bytes bytes = Lesson(3, 1000);
    server_.Serve("dir/a.kvd", bytes);
    RecordingFile file(Url(), RecordingFile::SharedRead);
    HoldTheDownload(file);
    LoopbackHttpServer::Faults bad = GetParam().faults;
    bad.gated = true;
    server_.SetFaults(bad);
    server_.Permit(3);  // the held request and two more tries, each answered badly
    server_.WaitForHeld(1);
    server_.WaitForRequests(7);
    EXPECT_FALSE(file.IsFetched(0));
    EXPECT_EQ(file.downloadedUpTo(), 0u);
    std::vector<uint8_t> buffer(1000, 0xEE);
    common::tagINDEX record;
    record.data = buffer.data();
    EXPECT_EQ(file.ReadAt(record, buffer.size(), 0), RecordingFile::kNoPayload);
    EXPECT_EQ(buffer, std::vector<uint8_t>(1000, 0xEE));  // nothing copied
    server_.SetFaults({});
    server_.Permit(1);
    WaitUntilDownloaded(file);
    ExpectPayloadsOf(file, bytes);
}

INSTANTIATE_TEST_SUITE_P(Http, BadPayloadAnswers, ::testing::ValuesIn(kBadAnswers));

TEST_F(RecordingFileHttpTest, RangeReadAsksForOneRangeAndChecksItsArguments) {
    const Bytes bytes = Good();
    server_.Serve("dir/a.kvd", bytes);
    RecordingFile file(Url(), RecordingFile::SharedRead);  // not opened: RangeRead needs no index
    std::vector<uint8_t> buffer(64, 0xEE);
    ASSERT_EQ(file.RangeRead(buffer.data(), buffer.size(), 4, 35), 32);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 32, bytes.begin() + 4));
    EXPECT_EQ(Ranges(), std::vector<std::string>{"bytes=4-35"});

    struct Case {
        const char* what;
        size_t capacity;
        int from;
        int to;
    };
    for (const Case c : {Case{"empty range", 64, 10, 10}, Case{"inverted", 64, 10, 9}, Case{"negative", 64, -1, 9},
                         Case{"past the buffer", 31, 4, 35}}) {
        EXPECT_EQ(file.RangeRead(buffer.data(), c.capacity, c.from, c.to), -1) << c.what;
    }
    EXPECT_EQ(Ranges().size(), 1u) << "nothing asked for a refused range";
    RecordingFile local("/tmp/a.kvd", RecordingFile::SharedRead);
    EXPECT_EQ(local.RangeRead(buffer.data(), buffer.size(), 0, 3), -1);

    server_.SetFaults(Faults([](auto& f) { f.status = 404; }));
    EXPECT_EQ(file.RangeRead(buffer.data(), buffer.size(), 0, 3), 0);
}

TEST_F(RecordingFileHttpTest, DestructionIsPromptWhileTheServerStalls) {
    server_.Serve("dir/a.kvd", Lesson(10, 30000));
    auto file = std::make_unique<RecordingFile>(Url(), RecordingFile::SharedRead);
    HoldTheDownload(*file);
    LoopbackHttpServer::Faults stall;
    stall.stallAfter = 100;
    server_.SetFaults(stall);
    server_.Permit(1);
    server_.WaitForStalls(1);
    // The injected clock stands still, so the receive time-out never ends the
    // request: only the abort can.
    EXPECT_TRUE(testsupport::FinishesWithin(
        testsupport::kPromptLimit, [&] { file.reset(); }, [&] { server_.ReleaseStall(); }));
}

TEST_F(RecordingFileHttpTest, ReadersRacingSeeksAgainstTheDownload) {
    const Bytes bytes = Lesson(60, 15000);
    server_.Serve("dir/a.kvd", bytes);
    RecordingFile file(Url(), RecordingFile::SharedRead);
    ASSERT_TRUE(file.Open());
    std::atomic<bool> done{false};
    std::thread player([&] {
        std::vector<uint8_t> buffer(kCapacity);
        common::tagINDEX record;
        record.data = buffer.data();
        while (!done.load()) {
            const size_t at = file.playCursor();
            if (file.IsFetched(at)) {
                if (file.NextFrame(record, kCapacity, false, false) == RecordingFile::kEnd) file.SetPlayCursor(0);
            }
            file.ReadAt(record, kCapacity, file.FindKeyFrame(file.playTime() + 1));
            file.SetPlayTime(record.time);
            file.SetBufferSignalled(false);
        }
    });
    for (uint32_t t = 0; t < 400; ++t) file.Seek((t * 7919) % 6000);
    done.store(true);
    player.join();
    WaitUntilDownloaded(file);
    ExpectPayloadsOf(file, bytes);
}

}  // namespace
