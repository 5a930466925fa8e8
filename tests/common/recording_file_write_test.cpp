// The writing side of RecordingFile: pre-fill, Append, Close and the limits.
#include <gtest/gtest.h>

#include <span>

#include "common/recording_file.h"
#include "tests/common/recording_test_files.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace testfiles;
using common::index_record::kUnwritten;

// Each test gets its own temporary directory, with path_ as the default recording inside it.
class RecordingFileWriteTest : public testing::Test {
protected:
    // Builds a path in the fixture's directory for a test that needs a second file beside path_.
    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
    const std::string& path() const { return path_; }

    // Writes a finalised recording of three records through the writer.
    void WriteSample() {
        RecordingFile file(path_, RecordingFile::Create);
        ASSERT_TRUE(file.Open());
        // Payloads of 10, 11 and 12 bytes seeded 0, 1, 2, at times 0, 100 and 200, so every record
        // differs.
        for (uint32_t i = 0; i < 3; ++i) {
            Bytes payload = Payload(10 + i, static_cast<uint8_t>(i));
            tagINDEX record = Record(100 * i, static_cast<uint32_t>(payload.size()));
            record.data = payload.data();
            ASSERT_TRUE(file.Append(record));
        }
        ASSERT_TRUE(file.Close());
    }

    testsupport::TempDir dir_;
    // Initialised after dir_ is constructed, since PathOf reads dir_ during member initialisation.
    std::string path_ = PathOf("Screen.kvd");
};

// True only for a file exactly kDataStart bytes long whose every byte is kFillByte: no header
// word, no written slot, no payload.
bool IsPreFill(const Bytes& bytes) {
    return bytes.size() == RecordingFile::kDataStart &&
           std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == RecordingFile::kFillByte; });
}

TEST_F(RecordingFileWriteTest, CreateAndCloseWithoutRecordsLeavesThePreFill) {
    RecordingFile file(path(), RecordingFile::Create);
    ASSERT_TRUE(file.Open());
    EXPECT_TRUE(file.opened());
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.opened());
    const Bytes bytes = ReadFile(path());
    // 10'368'004 is kDataStart: a 4-byte header plus kMaxRecords 32-byte slots, 4 + 32 * 324'000.
    // The index-full test shows the header word reaching kDataStart at kMaxRecords records.
    EXPECT_EQ(bytes.size(), 10'368'004u);
    EXPECT_TRUE(IsPreFill(bytes));  // header "0000", every slot unwritten
}

// The expected offsets start at kDataStart and advance by each payload's size: 10'368'004 + 5 =
// 10'368'009. The size-0 record leaves the data cursor where it was.
TEST_F(RecordingFileWriteTest, AppendWritesIndexAndPayloadsBackToBack) {
    const Bytes first = Payload(5, 1);
    const Bytes third = Payload(3, 50);
    struct Case {
        tagINDEX record;
        const Bytes* payload;
        uint32_t expectedOffset;
    } cases[] = {
        {Record(0, 5, kFullArea, 0), &first, 10'368'004},
        {Record(40, 0, kPartArea, 1), nullptr, 10'368'009},  // no payload: the next one goes to the same offset
        {Record(40, 3, kPartArea, 2), &third, 10'368'009},
    };

    RecordingFile file(path(), RecordingFile::Create);
    ASSERT_TRUE(file.Open());
    for (auto& c : cases) {
        c.record.offset = 0xDEADBEEF;  // the writer replaces whatever the caller had
        c.record.data = c.payload ? const_cast<uint8_t*>(c.payload->data()) : nullptr;
        ASSERT_TRUE(file.Append(c.record));
        EXPECT_EQ(c.record.offset, c.expectedOffset);
    }
    // Index cursor 4 + 32 * 3 = 100. The data cursor moved by 5 + 0 + 3 = 8 bytes past kDataStart.
    EXPECT_EQ(file.indexCursor(), 4u + 32 * 3);
    EXPECT_EQ(file.dataCursor(), 10'368'004u + 8);
    ASSERT_TRUE(file.Close());
    // Close finalises by writing the index cursor, 100, as the header word.
    EXPECT_EQ(file.headerWord(), 100u);

    const Bytes bytes = ReadFile(path());
    ASSERT_EQ(bytes.size(), 10'368'004u + 8);
    EXPECT_EQ(HeaderWordOf(bytes), 4u + 32 * 3);  // H = 4 + 32N
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Every field but offset is stored as given, stored flags included.
        const auto expected = common::index_record::Encode(cases[i].record);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin() + 4 + 32 * i)) << "record " << i;
    }
    // Bytes 100 up to kDataStart, the slots past the three written ones, keep the '0' fill.
    EXPECT_TRUE(std::all_of(bytes.begin() + 100, bytes.begin() + 10'368'004, [](uint8_t b) { return b == '0'; }));
    EXPECT_TRUE(std::equal(first.begin(), first.end(), bytes.begin() + 10'368'004));
    EXPECT_TRUE(std::equal(third.begin(), third.end(), bytes.begin() + 10'368'009));
}

// Four ways to hold a RecordingFile that is not open in Create: never opened, opened then closed,
// and open in SharedRead or Update. In each, Append fails, leaves the record's offset at 7, and
// the file on disk stays byte-for-byte the same.
TEST_F(RecordingFileWriteTest, AppendIsRefusedUnlessAFileIsOpenInTheCreateMode) {
    // Gives the SharedRead and Update handles a finalised file they can open.
    WriteSample();
    const Bytes before = ReadFile(path());
    Bytes payload = Payload(4, 9);

    struct Case {
        const char* name;
        RecordingFile::OpenMode mode;
        bool open;
        bool closeAgain;
    } cases[] = {
        {"never opened", RecordingFile::Create, false, false},
        {"closed again", RecordingFile::SharedRead, true, true},
        {"shared read", RecordingFile::SharedRead, true, false},
        {"update", RecordingFile::Update, true, false},
    };
    for (const auto& c : cases) {
        RecordingFile file(path(), c.mode);
        if (c.open) {
            ASSERT_TRUE(file.Open()) << c.name;
        }
        if (c.closeAgain) file.Close();
        tagINDEX record = Record(500, 4);
        record.offset = 7;
        record.data = payload.data();
        EXPECT_FALSE(file.Append(record)) << c.name;
        EXPECT_EQ(record.offset, 7u) << c.name;
    }
    EXPECT_EQ(ReadFile(path()), before);
}

// Each bad record is refused without moving either cursor. A good record afterwards still lands at
// kDataStart, so the refusals left no trace.
TEST_F(RecordingFileWriteTest, AppendRefusesRecordsTheFormatCannotHold) {
    RecordingFile file(path(), RecordingFile::Create);
    ASSERT_TRUE(file.Open());
    Bytes one = Payload(1, 0);
    // The first size would end the payload one byte past kMaxFileOffset. The second equals
    // kUnwritten. The third claims a byte but supplies no data.
    struct Case {
        const char* name;
        uint32_t size;
        uint8_t* data;
    } cases[] = {
        {"ends past 2^31 - 1", RecordingFile::kMaxFileOffset - RecordingFile::kDataStart + 1, one.data()},
        {"size reads as an unwritten slot", kUnwritten, one.data()},
        {"payload without data", 1, nullptr},
    };
    for (const auto& c : cases) {
        tagINDEX record = Record(0, c.size);
        record.data = c.data;
        EXPECT_FALSE(file.Append(record)) << c.name;
    }
    EXPECT_EQ(file.indexCursor(), 4u);
    EXPECT_EQ(file.dataCursor(), RecordingFile::kDataStart);

    tagINDEX good = Record(0, 1);
    good.data = one.data();
    ASSERT_TRUE(file.Append(good));
    EXPECT_EQ(good.offset, RecordingFile::kDataStart);
}

// One 64-byte record, then kMaxRecords - 1 empty ones, fill the index exactly. The next Append
// fails. After Close the header word equals kDataStart: the index ends where payloads begin, and
// the first payload is intact.
TEST_F(RecordingFileWriteTest, IndexFullRefusesThe324001stRecordAndKeepsPayloadsIntact) {
    RecordingFile file(path(), RecordingFile::Create);
    ASSERT_TRUE(file.Open());
    Bytes payload = Payload(64, 3);
    tagINDEX first = Record(0, 64);
    first.data = payload.data();
    ASSERT_TRUE(file.Append(first));
    for (uint32_t i = 1; i < RecordingFile::kMaxRecords; ++i) {
        tagINDEX record = Record(i, 0);
        ASSERT_TRUE(file.Append(record)) << i;
    }
    tagINDEX extra = Record(RecordingFile::kMaxRecords, 0);
    EXPECT_FALSE(file.Append(extra));
    ASSERT_TRUE(file.Close());

    const Bytes bytes = ReadFile(path());
    EXPECT_EQ(HeaderWordOf(bytes), RecordingFile::kDataStart);
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), bytes.begin() + RecordingFile::kDataStart));

    RecordingFile reader(path(), RecordingFile::SharedRead);
    ASSERT_TRUE(reader.Open());
    // A reader finds exactly kMaxRecords records, so the refused one left no slot.
    EXPECT_EQ(reader.records().size(), RecordingFile::kMaxRecords);
}

using testsupport::FileSizeLimit;

TEST_F(RecordingFileWriteTest, WriteErrorsAreReportedAndNoIndexRecordPointsAtMissingBytes) {
    RecordingFile file(path(), RecordingFile::Create);
    ASSERT_TRUE(file.Open());
    Bytes payload = Payload(100, 0);
    tagINDEX a = Record(0, 100);
    a.data = payload.data();
    ASSERT_TRUE(file.Append(a));
    {
        // Caps the file size only inside this scope. a's payload ends at kDataStart + 100; b's
        // would end at + 200, past the + 150 cap.
        FileSizeLimit limit(RecordingFile::kDataStart + 150);
        tagINDEX b = Record(40, 100);
        b.data = payload.data();
        EXPECT_FALSE(file.Append(b));  // only half of its payload fits
    }
    // 36 = 4 + 32 * 1: only a's slot counts, and b got none.
    EXPECT_EQ(file.indexCursor(), 36u);
    tagINDEX c = Record(80, 10);
    c.data = payload.data();
    ASSERT_TRUE(file.Append(c));
    // c goes to kDataStart + 100, so b's partial write did not advance the data cursor.
    EXPECT_EQ(c.offset, RecordingFile::kDataStart + 100);  // where b's bytes would have gone
    ASSERT_TRUE(file.Close());

    RecordingFile reader(path(), RecordingFile::SharedRead);
    ASSERT_TRUE(reader.Open());
    // Two records, the second at time 80, so no index record refers to b.
    ASSERT_EQ(reader.records().size(), 2u);
    EXPECT_EQ(reader.records()[1].time, 80u);
}

// A 1'000'000-byte cap is below the kDataStart-byte pre-fill. Open fails, the object stays
// unopened, and Append on it is refused.
TEST_F(RecordingFileWriteTest, PreFillThatCannotBeWrittenFailsTheOpen) {
    FileSizeLimit limit(1'000'000);
    RecordingFile file(path(), RecordingFile::Create);
    EXPECT_FALSE(file.Open());
    EXPECT_FALSE(file.opened());
    tagINDEX record = Record(0, 0);
    EXPECT_FALSE(file.Append(record));
}

// Create over a finished recording truncates it back to the bare pre-fill.
TEST_F(RecordingFileWriteTest, CreateOverAnExistingRecordingStartsAfresh) {
    WriteSample();
    RecordingFile file(path(), RecordingFile::Create);
    ASSERT_TRUE(file.Open());
    ASSERT_TRUE(file.Close());
    EXPECT_TRUE(IsPreFill(ReadFile(path())));
}

// The object is destroyed while open in Create, without Close. The header word stays kUnwritten,
// yet a reader still finds the three written slots, and times 0, 10 and 20 give a duration of 20.
TEST_F(RecordingFileWriteTest, DestroyWithoutCloseLeavesAReadableUnfinalisedFile) {
    {
        RecordingFile file(path(), RecordingFile::Create);
        ASSERT_TRUE(file.Open());
        for (uint32_t i = 0; i < 3; ++i) {
            tagINDEX record = Record(10 * i, 0);
            ASSERT_TRUE(file.Append(record));
        }
    }
    EXPECT_EQ(HeaderWordOf(ReadFile(path())), kUnwritten);
    RecordingFile reader(path(), RecordingFile::SharedRead);
    ASSERT_TRUE(reader.Open());
    EXPECT_EQ(reader.headerWord(), kUnwritten);
    EXPECT_EQ(reader.records().size(), 3u);
    EXPECT_EQ(reader.duration(), 20u);
}

// Reopening the same Create object after Close starts again: the index cursor is back at 4, and
// the file is bare pre-fill.
TEST_F(RecordingFileWriteTest, CreateModeReopenAfterCloseTruncates) {
    RecordingFile file(path(), RecordingFile::Create);
    ASSERT_TRUE(file.Open());
    tagINDEX record = Record(0, 0);
    ASSERT_TRUE(file.Append(record));
    ASSERT_TRUE(file.Close());
    ASSERT_TRUE(file.Open());
    EXPECT_EQ(file.indexCursor(), 4u);
    ASSERT_TRUE(file.Close());
    EXPECT_TRUE(IsPreFill(ReadFile(path())));
}

// A 200-character folder plus a 104-character file name makes a path over 254 characters. path()
// keeps it whole, and the folder ends with exactly one entry. With one empty record the file is
// exactly kDataStart bytes.
TEST_F(RecordingFileWriteTest, APathLongerThan254CharactersIsKeptWhole) {
    const std::filesystem::path folder = dir_ / std::string(200, 'd');
    std::filesystem::create_directory(folder);
    const std::string longPath = (folder / (std::string(100, 'n') + ".kvd")).string();
    ASSERT_GT(longPath.size(), 254u);

    RecordingFile file(longPath, RecordingFile::Create);
    EXPECT_EQ(file.path(), longPath);
    ASSERT_TRUE(file.Open());
    tagINDEX record = Record(0, 0);
    ASSERT_TRUE(file.Append(record));
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(std::filesystem::file_size(longPath), RecordingFile::kDataStart);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

TEST(RecordingFileUrl, OnlyTheHttpSchemeMakesAUrl) {
    const struct {
        const char* text;
        bool url;
    } cases[] = {
        {"http://host/dir/a.kvd", true},
        {"HTTP://Host:8080/a.kvd", true},
        {"hTtP://h/x", true},
        {"/srv/http/a.kvd", false},
        {"/home/u/http://a.kvd", false},
        {"https://host/a.kvd", false},
        {"http:/host/a.kvd", false},
        {"Screen.kvd", false},
    };
    for (const auto& c : cases) {
        RecordingFile file(c.text, RecordingFile::Create);
        EXPECT_EQ(file.urlMode(), c.url) << c.text;
        EXPECT_EQ(file.bufferEvent() != nullptr, c.url) << c.text;
        if (c.url) {
            EXPECT_TRUE(file.bufferEvent()->IsSet()) << c.text;
        }
    }
}

}  // namespace

namespace {

// Records of sizes 0 to 40 from payloads of their own, more of them than one
// gathering write takes (1,024 pieces).
struct RunOfRecords {
    std::vector<Bytes> payloads;
    std::vector<tagINDEX> records;

    explicit RunOfRecords(uint32_t count) {
        // Reserving for all payloads means push_back never reallocates, so the pointers already
        // stored in records stay valid.
        payloads.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            // Sizes cycle 0 to 40 (i % 41) at times 40 * i. Size-0 records get null data, since
            // only a nonzero size needs a payload.
            payloads.push_back(Payload(i % 41, static_cast<uint8_t>(i)));
            tagINDEX record = Record(40 * i, static_cast<uint32_t>(payloads.back().size()));
            record.data = payloads.back().empty() ? nullptr : payloads.back().data();
            records.push_back(record);
        }
    }
};

}  // namespace

// The same 1'500 records are written once by Append and once by AppendRun, in runs of 1'100, zero
// and 400. The 1'100 run is longer than one gathering write takes. Offsets and the whole file must
// match, and the empty run succeeds and changes nothing.
TEST_F(RecordingFileWriteTest, AppendRunWritesWhatAppendingOneByOneWrites) {
    RunOfRecords run(1'500);
    RecordingFile single(PathOf("single.kvd"), RecordingFile::Create);
    ASSERT_TRUE(single.Open());
    std::vector<tagINDEX> singly = run.records;
    for (tagINDEX& record : singly) ASSERT_TRUE(single.Append(record));
    ASSERT_TRUE(single.Close());

    RecordingFile batched(path(), RecordingFile::Create);
    ASSERT_TRUE(batched.Open());
    std::vector<tagINDEX> batch = run.records;
    ASSERT_TRUE(batched.AppendRun(std::span(batch).first(1'100)));
    ASSERT_TRUE(batched.AppendRun({}));
    ASSERT_TRUE(batched.AppendRun(std::span(batch).subspan(1'100)));
    ASSERT_TRUE(batched.Close());

    for (size_t i = 0; i < batch.size(); ++i) ASSERT_EQ(batch[i].offset, singly[i].offset) << i;
    EXPECT_EQ(ReadFile(path()), ReadFile(PathOf("single.kvd")));
}

// Record 1'800's size is refused before any write: AppendFailure names the reason and the index
// cursor stays 4. Then the payloads, about 40'000 bytes in all, hit a 20'000-byte cap partway, and
// neither cursor moves.
TEST_F(RecordingFileWriteTest, AppendRunRecordsNothingWhenAnyRecordFails) {
    RecordingFile file(path(), RecordingFile::Create);
    ASSERT_TRUE(file.Open());
    RunOfRecords run(2'000);
    run.records[1'800].size = kUnwritten;  // refused before anything is written
    EXPECT_FALSE(file.AppendRun(run.records));
    EXPECT_EQ(file.AppendFailure(), "the payload size cannot be recorded");
    EXPECT_EQ(file.indexCursor(), 4u);
    run.records[1'800].size = 0;
    {
        // The payloads stop midway at the limit: no index record is written.
        FileSizeLimit limit(RecordingFile::kDataStart + 20'000);
        EXPECT_FALSE(file.AppendRun(run.records));
    }
    EXPECT_EQ(file.indexCursor(), 4u);
    EXPECT_EQ(file.dataCursor(), RecordingFile::kDataStart);
    ASSERT_TRUE(file.AppendRun(std::span(run.records).first(3)));
    // Sizes 0, 1 and 2 put the third record's payload one byte past kDataStart.
    EXPECT_EQ(run.records[2].offset, RecordingFile::kDataStart + 1);  // sizes 0, 1, 2
    ASSERT_TRUE(file.Close());

    RecordingFile reader(path(), RecordingFile::SharedRead);
    ASSERT_TRUE(reader.Open());
    // Only the three records of the last run are found; the failed runs left no slots.
    EXPECT_EQ(reader.records().size(), 3u);
}
