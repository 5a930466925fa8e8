// Who may open a recording while somebody else holds it open.
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/recording_file.h"
#include "tests/common/recording_test_files.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace testfiles;
using Mode = RecordingFile::OpenMode;

// One row of the table: the mode the first handle holds, the mode a second handle then opens in,
// and whether that second Open succeeds.
struct SharingCase {
    Mode holder;
    Mode opener;
    bool admitted;
};

// Gives the word used in case names and printed parameters. "?" covers a value outside the three
// enumerators the switch handles.
std::string Name(Mode mode) {
    switch (mode) {
        case RecordingFile::Create: return "Create";
        case RecordingFile::Update: return "Update";
        case RecordingFile::SharedRead: return "SharedRead";
    }
    return "?";
}

// gtest uses this overload to print a failing row as, e.g., "Update then SharedRead" instead of
// raw bytes.
void PrintTo(const SharingCase& c, std::ostream* os) {
    *os << Name(c.holder) << " then " << Name(c.opener);
}

class RecordingFileSharing : public testing::Test {
protected:
    // Every test starts from a finalised recording with two records, the first carrying a 4-byte
    // payload, so a reader has something valid to open.
    void SetUp() override {
        WriteFile(path_, RecordingBytes::Current().Add(Record(0, 4), Payload(4, 1)).Add(Record(10, 0)).Build());
    }
    testsupport::TempDir dir_;
    // Declared after dir_ because members initialise in declaration order; the path needs a
    // constructed directory.
    std::string path_ = (dir_ / "Screen.kvd").string();
};

class RecordingFileSharingTable : public RecordingFileSharing, public testing::WithParamInterface<SharingCase> {};

// Opens the holder and snapshots the file, then checks the opener against the table. For a refused
// row it also checks that the file is untouched, and that the same opener object succeeds once the
// holder has closed.
TEST_P(RecordingFileSharingTable, FollowsTheTable) {
    const SharingCase& c = GetParam();
    RecordingFile holder(path_, c.holder);
    ASSERT_TRUE(holder.Open());
    if (c.holder == RecordingFile::Create) {
        tagINDEX record = Record(0, 0);  // so that readers find a record once it is closed
        ASSERT_TRUE(holder.Append(record));
    }
    // Taken after the holder's own writes, so the comparison isolates what the refused opener did.
    const Bytes held = ReadFile(path_);

    RecordingFile opener(path_, c.opener);
    EXPECT_EQ(opener.Open(), c.admitted);
    if (!c.admitted) {
        EXPECT_EQ(ReadFile(path_), held);  // a refused Create truncates nothing
        holder.Close();
        EXPECT_TRUE(opener.Open());  // admitted once the holder has closed
    }
}

// Only two SharedRead handles share. Every row where either side is Update or Create is refused.
// The last argument names each instance, e.g. SharedReadThenUpdate.
INSTANTIATE_TEST_SUITE_P(
    RecordingFile, RecordingFileSharingTable,
    testing::Values(SharingCase{RecordingFile::SharedRead, RecordingFile::SharedRead, true},
                    SharingCase{RecordingFile::SharedRead, RecordingFile::Update, false},
                    SharingCase{RecordingFile::SharedRead, RecordingFile::Create, false},
                    SharingCase{RecordingFile::Update, RecordingFile::SharedRead, false},
                    SharingCase{RecordingFile::Update, RecordingFile::Update, false},
                    SharingCase{RecordingFile::Update, RecordingFile::Create, false},
                    SharingCase{RecordingFile::Create, RecordingFile::SharedRead, false},
                    SharingCase{RecordingFile::Create, RecordingFile::Update, false},
                    SharingCase{RecordingFile::Create, RecordingFile::Create, false}),
    [](const auto& info) { return Name(info.param.holder) + "Then" + Name(info.param.opener); });

// EXPECT_EXIT runs the block in a child process. Its exit code 0 reports that the Create was
// refused while a second reader was admitted, since the child's own expectations would not reach
// the parent.
TEST_F(RecordingFileSharing, AnotherProcessCannotCreateOverARecordingAPlayerHolds) {
    RecordingFile player(path_, RecordingFile::SharedRead);
    ASSERT_TRUE(player.Open());
    const Bytes held = ReadFile(path_);
    // The child is a separate process with its own open file description.
    EXPECT_EXIT(
        {
            RecordingFile recorder(path_, RecordingFile::Create);
            RecordingFile otherPlayer(path_, RecordingFile::SharedRead);
            std::exit(!recorder.Open() && otherPlayer.Open() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // The parent's snapshot still matches, so the child's refused Create truncated nothing.
    EXPECT_EQ(ReadFile(path_), held);
}

}  // namespace
