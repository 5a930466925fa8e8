// The reading side of RecordingFile: index loading for every layout and
// damage, navigation and payload reads.
#include <gtest/gtest.h>

#include "common/recording_file.h"
#include "tests/common/recording_test_files.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace testfiles;
using common::index_record::kUnwritten;

constexpr size_t kCapacity = 4096;

class RecordingFileReadTest : public testing::Test {
protected:
    // Writes `bytes` as the recording and opens it for shared reading.
    RecordingFile& OpenBytes(const Bytes& bytes) {
        WriteFile(path_, bytes);
        file_ = std::make_unique<RecordingFile>(path_, RecordingFile::SharedRead);
        opened_ = file_->Open();
        return *file_;
    }
    std::vector<uint32_t> TimesOf(const RecordingFile& file) const {
        std::vector<uint32_t> times;
        for (const auto& record : file.records()) times.push_back(record.time);
        return times;
    }

    testsupport::TempDir dir_;
    std::string path_ = (dir_ / "Screen.kvd").string();
    std::unique_ptr<RecordingFile> file_;
    bool opened_ = false;
    Bytes buffer_ = Bytes(kCapacity, 0xEE);
};

// ---- where the index ends ------------------------------------------------

struct IndexCase {
    const char* name;
    RecordingBytes bytes;
    size_t listed;  // 0: Open fails
};
void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.name; }

RecordingBytes ThreeRecords() {
    return RecordingBytes::Current().Add(Record(0, 0)).Add(Record(10, 0)).Add(Record(20, 0));
}

class IndexEnd : public RecordingFileReadTest, public testing::WithParamInterface<IndexCase> {};

TEST_P(IndexEnd, ListsTheRecordsBeforeTheEnd) {
    RecordingFile& file = OpenBytes(GetParam().bytes.Build());
    EXPECT_EQ(opened_, GetParam().listed != 0);
    EXPECT_EQ(file.records().size(), GetParam().listed);
}

INSTANTIATE_TEST_SUITE_P(
    RecordingFile, IndexEnd,
    testing::Values(
        IndexCase{"FinalisedStopsAtH", ThreeRecords(), 3},
        IndexCase{"FinalisedIgnoresRecordsPastH", ThreeRecords().Add(Record(30, 0)).Header(4 + 32 * 3), 3},
        IndexCase{"PartialRecordBeforeHIsNotRead", ThreeRecords().Header(4 + 32 * 2 + 16), 2},
        IndexCase{"UnfinalisedEndsAtFiveUnwrittenSlots", ThreeRecords().Unfinalised(), 3},
        IndexCase{"UnfinalisedFourUnwrittenSlotsDoNotEndIt",
                  ThreeRecords().AddUnwritten(4).Add(Record(30, 0)).Unfinalised(), 4},
        IndexCase{"UnfinalisedFifthUnwrittenSlotEndsIt",
                  ThreeRecords().AddUnwritten(5).Add(Record(30, 0)).Unfinalised(), 3},
        IndexCase{"DeletedRecordsAreSkipped",
                  ThreeRecords().Add(Record(25, 0, kFullArea, 0, common::index_record::kTypeDeleted)), 3},
        IndexCase{"HeaderZero", ThreeRecords().Header(0), 0},
        IndexCase{"HeaderBelowOneRecord", ThreeRecords().Header(3), 0},
        IndexCase{"UnfinalisedWithoutRecords", RecordingBytes::Current().Unfinalised(), 0},
        IndexCase{"FinalisedWithoutRecords", RecordingBytes::Current(), 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A full reserve must never make the loader read the payloads as records,
// whatever the header says.
class FullReserve : public RecordingFileReadTest, public testing::WithParamInterface<uint32_t> {};

TEST_P(FullReserve, StopsAtTheDataStart) {
    RecordingBytes bytes = RecordingBytes::Current();
    for (uint32_t i = 0; i < RecordingFile::kMaxRecords; ++i) bytes.Add(Record(i, 0));
    Bytes lookalikes;  // payload bytes that decode as ordinary records
    for (uint32_t i = 0; i < 10; ++i) {
        const auto slot = common::index_record::Encode(Record(900'000 + i, 0));
        lookalikes.insert(lookalikes.end(), slot.begin(), slot.end());
    }
    bytes.AddData(lookalikes).Header(GetParam());

    RecordingFile& file = OpenBytes(bytes.Build());
    ASSERT_TRUE(opened_);
    EXPECT_EQ(file.records().size(), RecordingFile::kMaxRecords);
    EXPECT_EQ(file.duration(), RecordingFile::kMaxRecords - 1);
}

INSTANTIATE_TEST_SUITE_P(RecordingFile, FullReserve,
                         testing::Values(kUnwritten, RecordingFile::kDataStart + 320, 0xFFFFFFFFu));

TEST_F(RecordingFileReadTest, OlderLayoutReadsFromOffsetZeroWithPayloadsFrom1152000) {
    const Bytes a = Payload(7, 1);
    const Bytes b = Payload(9, 100);
    RecordingBytes bytes = RecordingBytes::Older().Add(Record(0, 7), a).Add(Record(40, 9, kPartArea), b);
    RecordingFile& file = OpenBytes(bytes.Build());
    ASSERT_TRUE(opened_);
    EXPECT_EQ(file.headerWord(), 1u);
    ASSERT_EQ(file.records().size(), 2u);
    EXPECT_EQ(file.records()[0].offset, 1'152'000u);

    tagINDEX out;
    out.data = buffer_.data();
    ASSERT_EQ(file.NextFrame(out, kCapacity, false, false), RecordingFile::kFrame);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), buffer_.begin()));
    ASSERT_EQ(file.NextFrame(out, kCapacity, false, false), RecordingFile::kFrame);
    EXPECT_TRUE(std::equal(b.begin(), b.end(), buffer_.begin()));
    EXPECT_EQ(out.data, buffer_.data());
}

TEST_F(RecordingFileReadTest, OlderLayoutIndexEndsAt1152000) {
    RecordingBytes bytes = RecordingBytes::Older();
    for (uint32_t i = 0; i < 36'000; ++i) bytes.Add(Record(i, 0));
    const auto lookalike = common::index_record::Encode(Record(99'999, 0));
    bytes.AddData(Bytes(lookalike.begin(), lookalike.end()));
    RecordingFile& file = OpenBytes(bytes.Build());
    ASSERT_TRUE(opened_);
    EXPECT_EQ(file.records().size(), 36'000u);
}

// ---- files cut short ------------------------------------------------------

struct TruncatedCase {
    const char* name;
    size_t keep;  // bytes kept of the sample below
    size_t listed;
};
void PrintTo(const TruncatedCase& c, std::ostream* os) { *os << c.name; }

class Truncated : public RecordingFileReadTest, public testing::WithParamInterface<TruncatedCase> {};

TEST_P(Truncated, LoadsUpToTheLastCompleteRecord) {
    Bytes bytes = RecordingBytes::Current()
                      .Add(Record(0, 0))
                      .Add(Record(10, 0))
                      .Add(Record(20, 0))
                      .Unfinalised()
                      .Build();
    bytes.resize(GetParam().keep);
    RecordingFile& file = OpenBytes(bytes);
    EXPECT_EQ(opened_, GetParam().listed != 0);
    EXPECT_EQ(file.records().size(), GetParam().listed);
}

INSTANTIATE_TEST_SUITE_P(RecordingFile, Truncated,
                         testing::Values(TruncatedCase{"Empty", 0, 0}, TruncatedCase{"HalfAHeader", 3, 0},
                                         TruncatedCase{"HeaderOnly", 4, 0},
                                         TruncatedCase{"MidSecondRecord", 4 + 32 + 16, 1},
                                         TruncatedCase{"AfterTwoRecords", 4 + 64, 2},
                                         TruncatedCase{"MidUnwrittenSlots", 4 + 96 + 40, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordingFileReadTest, APayloadCutShortIsReportedNotRead) {
    Bytes bytes = RecordingBytes::Current().Add(Record(0, 8), Payload(8, 0)).Add(Record(10, 8), Payload(8, 50)).Build();
    bytes.resize(bytes.size() - 3);
    RecordingFile& file = OpenBytes(bytes);
    ASSERT_TRUE(opened_);
    tagINDEX out;
    out.data = buffer_.data();
    EXPECT_EQ(file.NextFrame(out, kCapacity, false, false), RecordingFile::kFrame);
    EXPECT_EQ(file.NextFrame(out, kCapacity, false, false), RecordingFile::kNoPayload);
    EXPECT_EQ(out.time, 10u);
    EXPECT_FALSE(file.ReadPayload(out, kCapacity));
}

// ---- flags and equal times ------------------------------------------------

class StoredFlags : public RecordingFileReadTest, public testing::WithParamInterface<int16_t> {};

TEST_P(StoredFlags, AreRecomputedAgainstTheFirstRectangle) {
    const int16_t stored = GetParam();
    RecordingFile& file = OpenBytes(RecordingBytes::Current()
                                        .Add(Record(0, 0, kFullArea, stored))
                                        .Add(Record(10, 0, kPartArea, stored))
                                        .Add(Record(20, 0, kFullArea, stored))
                                        .Add(Record(30, 0, kOtherArea, stored))
                                        .Build());
    ASSERT_TRUE(opened_);
    std::vector<int16_t> flags;
    for (const auto& record : file.records()) flags.push_back(record.flags);
    EXPECT_EQ(flags, (std::vector<int16_t>{1, 2, 1, 2}));
}

INSTANTIATE_TEST_SUITE_P(RecordingFile, StoredFlags, testing::Values(0, 1, 2));

TEST_F(RecordingFileReadTest, EqualTimesStayInFileOrder) {
    RecordingFile& file = OpenBytes(RecordingBytes::Current()
                                        .Add(Record(0, 0))
                                        .Add(Record(100, 0, kPartArea))
                                        .Add(Record(100, 0, kOtherArea))
                                        .Add(Record(200, 0))
                                        .Build());
    ASSERT_TRUE(opened_);
    EXPECT_EQ(TimesOf(file), (std::vector<uint32_t>{0, 100, 100, 200}));
    EXPECT_EQ(file.records()[1].rect, kPartArea);
    EXPECT_EQ(file.records()[2].rect, kOtherArea);
    EXPECT_FALSE(file.Seek(100));
    ASSERT_TRUE(file.Seek(150));
    EXPECT_EQ(file.playCursor(), 2u);  // the later of the two
}

// ---- navigation ------------------------------------------------------------

TEST_F(RecordingFileReadTest, SeekPositionsOnTheRecordBeforeTheTime) {
    RecordingFile& file =
        OpenBytes(RecordingBytes::Current().Add(Record(0, 0)).Add(Record(100, 0)).Add(Record(200, 0)).Build());
    ASSERT_TRUE(opened_);
    const struct {
        uint32_t t;
        bool result;
        size_t cursor;
        bool seeked;
        uint32_t playTime;
    } steps[] = {
        {150, true, 1, true, 100},  {100, false, 1, true, 100}, {250, false, 1, true, 100},
        {50, true, 0, true, 0},     {1, true, 0, true, 0},      {0, true, 0, true, 0},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(file.Seek(s.t), s.result) << s.t;
        EXPECT_EQ(file.playCursor(), s.cursor) << s.t;
        EXPECT_EQ(file.seeked(), s.seeked) << s.t;
        EXPECT_EQ(file.playTime(), s.playTime) << s.t;
    }

    RecordingFile fresh(path_, RecordingFile::SharedRead);
    ASSERT_TRUE(fresh.Open());
    fresh.SetPlayCursor(2);
    EXPECT_TRUE(fresh.Seek(1));
    EXPECT_EQ(fresh.playCursor(), 0u);
    EXPECT_FALSE(fresh.seeked());  // 0 and 1 leave the flag alone
}

TEST_F(RecordingFileReadTest, SeekNearestPlacesTheCursorWhereSeekFindsNoPair) {
    RecordingFile& file = OpenBytes(
        RecordingBytes::Current().Add(Record(100, 0)).Add(Record(200, 0)).Add(Record(200, 0)).Add(Record(300, 0)).Build());
    ASSERT_TRUE(opened_);
    const struct {
        uint32_t t;
        size_t cursor;
    } cases[] = {{50, 0}, {100, 0}, {150, 0}, {200, 2}, {250, 2}, {300, 3}, {999, 3}};
    for (const auto& c : cases) {
        file.SetPlayCursor(1);
        file.SetPlayTime(7);
        file.SetBufferSignalled(true);
        file.SeekNearest(c.t);
        EXPECT_EQ(file.playCursor(), c.cursor) << c.t;
        EXPECT_EQ(file.playTime(), file.records()[c.cursor].time) << c.t;
        EXPECT_FALSE(file.bufferSignalled()) << c.t;
        EXPECT_TRUE(file.seeked()) << c.t;  // the download thread follows
    }
}

TEST_F(RecordingFileReadTest, DumpBufferWritesTheBytesAsTheyAre) {
    const Bytes bytes = Payload(300, 9);
    const std::string dump = (dir_ / "dump.bin").string();
    WriteFile(dump, Payload(1000, 1));  // truncated, not merged
    ASSERT_TRUE(RecordingFile::DumpBuffer(dump, bytes.data(), bytes.size()));
    EXPECT_EQ(ReadFile(dump), bytes);
    ASSERT_TRUE(RecordingFile::DumpBuffer(dump, nullptr, 0));
    EXPECT_TRUE(ReadFile(dump).empty());
    EXPECT_FALSE(RecordingFile::DumpBuffer((dir_ / "no" / "such" / "folder").string(), bytes.data(), bytes.size()));
}

TEST_F(RecordingFileReadTest, WithoutMarkersTheFirstRecordIsTheOnlyKeyFrame) {
    RecordingFile& file = OpenBytes(RecordingBytes::Current()
                                        .Add(Record(0, 0, kFullArea))
                                        .Add(Record(100, 0, kPartArea))
                                        .Add(Record(200, 0, kFullArea))
                                        .Add(Record(300, 0, kPartArea))
                                        .Add(Record(400, 0, kPartArea))
                                        .Build());
    ASSERT_TRUE(opened_);
    ASSERT_EQ(file.keyFrames().size(), 1u);
    EXPECT_EQ(file.keyFrames()[0].time, 0u);
    for (uint32_t t : {0u, 150u, 100'000u}) EXPECT_EQ(file.KeyFrameRect(t), kFullArea) << t;

    const struct {
        uint32_t seek;
        size_t keyFrame;
    } cases[] = {{350, 2}, {250, 2}, {150, 0}, {1, 0}};
    for (const auto& c : cases) {
        ASSERT_TRUE(file.Seek(c.seek));
        EXPECT_EQ(file.FindKeyFrame(c.seek), c.keyFrame) << c.seek;
    }
    file.SetPlayCursor(file.records().size());  // at the end: the walk starts at the last record
    EXPECT_EQ(file.FindKeyFrame(500), 2u);
}

class RecordingFileMarkerTest : public RecordingFileReadTest {
protected:
    // A(0) M1(100) B(100) C(200) M2(300) E(300) F(400); the markers switch
    // the full area to kOtherArea and back.
    void SetUp() override {
        RecordingFile& file = OpenBytes(RecordingBytes::Current()
                                            .Add(Record(0, 4, kFullArea), Payload(4, 10))
                                            .Add(Record(100, 1, kOtherArea))
                                            .Add(Record(100, 4, kOtherArea), Payload(4, 20))
                                            .Add(Record(200, 4, kPartArea), Payload(4, 30))
                                            .Add(Record(300, 1, kFullArea))
                                            .Add(Record(300, 4, kFullArea), Payload(4, 40))
                                            .Add(Record(400, 4, kPartArea), Payload(4, 50))
                                            .Build());
        ASSERT_TRUE(opened_);
        reader_ = &file;
        out_.data = buffer_.data();
    }
    RecordingFile* reader_ = nullptr;
    tagINDEX out_;
};

TEST_F(RecordingFileMarkerTest, MarkersAreListedAndDefineKeyFrames) {
    std::vector<int16_t> flags;
    for (const auto& record : reader_->records()) flags.push_back(record.flags);
    EXPECT_EQ(flags, (std::vector<int16_t>{1, 2, 1, 2, 2, 1, 2}));
    ASSERT_EQ(reader_->keyFrames().size(), 2u);
    EXPECT_EQ(reader_->keyFrames()[0].time, 100u);
    EXPECT_EQ(reader_->keyFrames()[1].time, 300u);

    const struct {
        uint32_t t;
        Rect rect;
    } cases[] = {{50, kOtherArea}, {100, kOtherArea}, {250, kOtherArea}, {300, kOtherArea}, {350, kFullArea}};
    for (const auto& c : cases) EXPECT_EQ(reader_->KeyFrameRect(c.t), c.rect) << c.t;
}

TEST_F(RecordingFileMarkerTest, NextFrameReportsAMarkerWithoutReadingAPayload) {
    ASSERT_EQ(reader_->NextFrame(out_, kCapacity, false, false), RecordingFile::kFrame);
    EXPECT_EQ(buffer_[0], 10);
    buffer_[0] = 0xEE;
    ASSERT_EQ(reader_->NextFrame(out_, 0, false, false), RecordingFile::kKeyFrameMarker);
    EXPECT_EQ(out_.size, 1u);
    EXPECT_EQ(buffer_[0], 0xEE);
    EXPECT_EQ(reader_->playCursor(), 2u);
}

TEST_F(RecordingFileMarkerTest, ReadAtStepsOverAMarker) {
    EXPECT_EQ(reader_->ReadAt(out_, kCapacity, 1), RecordingFile::kFrame);
    EXPECT_EQ(out_.time, 100u);
    EXPECT_EQ(out_.size, 4u);
    EXPECT_EQ(buffer_[0], 20);
    EXPECT_EQ(reader_->playCursor(), 0u);
    EXPECT_EQ(reader_->ReadAt(out_, kCapacity, reader_->records().size()), RecordingFile::kEnd);
}

TEST_F(RecordingFileReadTest, ReadAtOnAFinalMarkerReadsNothing) {
    RecordingFile& file = OpenBytes(RecordingBytes::Current().Add(Record(0, 0)).Add(Record(10, 1, kOtherArea)).Build());
    ASSERT_TRUE(opened_);
    tagINDEX out;
    out.time = 77;
    out.data = buffer_.data();
    EXPECT_EQ(file.ReadAt(out, kCapacity, 1), RecordingFile::kEnd);
    EXPECT_EQ(out.time, 77u);
}

TEST_F(RecordingFileReadTest, NextFrameWalksSkipsAndRewinds) {
    RecordingFile& file = OpenBytes(RecordingBytes::Current()
                                        .Add(Record(0, 6), Payload(6, 1))
                                        .Add(Record(10, 0))
                                        .Add(Record(20, 6), Payload(6, 9))
                                        .Build());
    ASSERT_TRUE(opened_);
    tagINDEX out;
    out.data = buffer_.data();
    EXPECT_EQ(file.NextFrame(out, kCapacity, false, false), RecordingFile::kFrame);
    EXPECT_EQ(buffer_[0], 1);
    EXPECT_EQ(file.NextFrame(out, kCapacity, false, false), RecordingFile::kNoPayload);
    EXPECT_EQ(file.playCursor(), 2u);
    buffer_[0] = 0xEE;
    EXPECT_EQ(file.NextFrame(out, kCapacity, true, false), RecordingFile::kFrame);  // skipped: nothing read
    EXPECT_EQ(buffer_[0], 0xEE);
    EXPECT_EQ(file.NextFrame(out, kCapacity, false, false), RecordingFile::kEnd);
    EXPECT_EQ(file.NextFrame(out, kCapacity, false, false), RecordingFile::kEnd);
    EXPECT_EQ(file.NextFrame(out, kCapacity, false, true), RecordingFile::kFrame);
    EXPECT_EQ(out.time, 0u);
    EXPECT_EQ(file.playCursor(), 1u);
}

TEST_F(RecordingFileReadTest, OpenTwiceOnlyRewinds) {
    RecordingFile& file = OpenBytes(RecordingBytes::Current().Add(Record(0, 0)).Add(Record(10, 0)).Build());
    ASSERT_TRUE(opened_);
    tagINDEX out;
    file.NextFrame(out, 0, false, false);
    ASSERT_EQ(file.playCursor(), 1u);
    EXPECT_TRUE(file.Open());
    EXPECT_EQ(file.playCursor(), 0u);
}

// ---- payload reads and the empty index ------------------------------------

TEST_F(RecordingFileReadTest, ReadPayloadHonoursTheCallersCapacity) {
    RecordingFile& file = OpenBytes(RecordingBytes::Current().Add(Record(0, 16), Payload(16, 5)).Build());
    ASSERT_TRUE(opened_);
    tagINDEX record = file.records()[0];
    record.data = buffer_.data();
    EXPECT_FALSE(file.ReadPayload(record, 15));
    EXPECT_EQ(buffer_[0], 0xEE);
    EXPECT_TRUE(file.ReadPayload(record, 16));
    EXPECT_EQ(buffer_[15], 20);

    tagINDEX out;
    out.data = buffer_.data();
    EXPECT_EQ(file.NextFrame(out, 15, false, false), RecordingFile::kNoPayload);
    EXPECT_EQ(file.ReadAt(out, 15, 0), RecordingFile::kNoPayload);

    record.data = nullptr;
    EXPECT_FALSE(file.ReadPayload(record, 16));
    record.data = buffer_.data();
    record.offset = 0xFFFFFFF0;  // past the end of the file
    EXPECT_FALSE(file.ReadPayload(record, 16));
}

TEST_F(RecordingFileReadTest, AnEmptyIndexFailsOpenAndNothingWalksPastItsEnds) {
    const Bytes empty = RecordingBytes::Current().Unfinalised().Build();
    for (auto mode : {RecordingFile::SharedRead, RecordingFile::Update}) {
        WriteFile(path_, empty);
        RecordingFile file(path_, mode);
        EXPECT_FALSE(file.Open()) << mode;
        EXPECT_FALSE(file.opened());

        tagINDEX out;
        out.data = buffer_.data();
        EXPECT_FALSE(file.Seek(0));
        EXPECT_FALSE(file.Seek(500));
        EXPECT_EQ(file.KeyFrameRect(100), Rect{});
        EXPECT_EQ(file.FindKeyFrame(100), 0u);
        EXPECT_EQ(file.NextFrame(out, kCapacity, false, true), RecordingFile::kEnd);
        EXPECT_EQ(file.ReadAt(out, kCapacity, 0), RecordingFile::kEnd);
        EXPECT_EQ(file.playCursor(), 0u);
    }
    EXPECT_EQ(ReadFile(path_), empty);  // a failed Update open writes nothing
}

TEST_F(RecordingFileReadTest, MissingFileFailsOpen) {
    for (auto mode : {RecordingFile::SharedRead, RecordingFile::Update}) {
        RecordingFile file((dir_ / "missing.kvd").string(), mode);
        EXPECT_FALSE(file.Open()) << mode;
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "missing.kvd"));
}

}  // namespace
