// The unzipper into a folder: its events and percents, the skip flag, the
// flat layout, and what it never does: write anything for a refused
// archive, or write through a link it finds in the folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/file_descriptor.h"
#include "platform/base/text_error.h"
#include "platform/zip/folder_target.h"
#include "platform/zip/unzipper.h"
#include "platform/zip/zip_archive.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_builder.h"

namespace {

namespace fs = std::filesystem;
using namespace platform::zip;
using testsupport::ZipEntrySpec;

// lstat reports a link's own mode rather than its target's. The mask keeps the permission bits
// along with set-user-id, set-group-id and sticky. When lstat fails, the check fails and the
// zeroed struct gives 0.
mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// temp_ is declared before out_, so out_'s initializer sees a constructed temp_. Each test gets
// its own folder, and SetUp creates out_ inside it.
class UnzipperTest : public testing::Test {
protected:
    void SetUp() override { fs::create_directory(out_); }

    // Unzips the archive of `entries` into out_, logging every event.
    void Unzip(const std::vector<ZipEntrySpec>& entries, const UnzipOptions& options = {},
               const std::string& skipName = "", FolderTarget::SpaceProbe probe = FolderTarget::FileSystemSpace) {
        // The archive goes to temp_, outside out_, so Entries never lists it. Each call rewrites
        // it.
        testsupport::WriteZip(temp_ / "a.zip", entries);
        const platform::FileDescriptor file(open((temp_ / "a.zip").c_str(), O_RDONLY | O_CLOEXEC));
        ZipArchive archive(file.Get());
        FolderTarget target(out_.string(), std::move(probe));
        Unzipper unzipper;
        // Only the file named skipName is skipped. The first argument is not used.
        unzipper.OnStartFile = [&](uint64_t, const std::string& name, bool& skip) {
            log_.push_back("start " + name);
            skip = name == skipName;
        };
        unzipper.OnFilePercentDone = [&](int32_t percent) { log_.push_back("file " + std::to_string(percent)); };
        unzipper.OnTotalPercentDone = [&](int32_t percent) { log_.push_back("total " + std::to_string(percent)); };
        unzipper.Unzip(archive, ExtractionPlan(archive.Members()), target, options);
    }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        // Entries are sorted so the result does not depend on the directory's iteration order.
        for (const auto& entry : fs::recursive_directory_iterator(out_)) names.push_back(entry.path().lexically_relative(out_));
        std::sort(names.begin(), names.end());
        return names;
    }

    testsupport::TempDir temp_;
    fs::path out_ = temp_ / "out";
    std::vector<std::string> log_;
};

TEST_F(UnzipperTest, RaisesEachPercentOnlyWhenItChanges) {
    const std::string big(300 * 1024, 'b');  // two blocks
    Unzip({{.name = "pages/"},
           {.name = "pages/a.htm", .data = big, .store = true, .unixMode = 0100640},
           {.name = "empty.txt"},
           {.name = "b.htm", .data = std::string(3 * 1024, 'c')}});
    // The file data totals 307,200 + 3,072 = 310,272 bytes, since the folder and the empty file
    // add none. After the first 256 KiB block the total is 26,214,400 / 310,272 = 84, and the file
    // is 26,214,400 / 307,200 = 85. After all of a.htm the total is 30,720,000 / 310,272 = 99.
    const int32_t afterFirstBlock = static_cast<int32_t>(256 * 1024 * 100 / (big.size() + 3 * 1024));
    const int32_t afterA = static_cast<int32_t>(big.size() * 100 / (big.size() + 3 * 1024));
    // The folder raises no start event, and a total is logged only when it changes. So empty.txt
    // logs only "file 100", because the total stays at 99.
    EXPECT_EQ(log_, (std::vector<std::string>{"start pages/a.htm", "total " + std::to_string(afterFirstBlock),
                                              "file 85", "total " + std::to_string(afterA), "file 100",
                                              "start empty.txt", "file 100", "start b.htm", "total 100",
                                              "file 100"}));
    EXPECT_EQ(testsupport::ReadFileBytes(out_ / "pages/a.htm"), big);
    // The folder gets 0700 even though no mode was stored for it.
    EXPECT_EQ(ModeOf(out_ / "pages"), 0700u);
    EXPECT_EQ(ModeOf(out_ / "pages/a.htm"), 0640u);
    EXPECT_EQ(fs::file_size(out_ / "empty.txt"), 0u);
    EXPECT_EQ(fs::file_size(out_ / "b.htm"), 3u * 1024);
}

TEST_F(UnzipperTest, SkippedMembersStayOutAndCountAsDone) {
    Unzip({{.name = "a.htm", .data = "aaaa"}, {.name = "b.htm", .data = "bbbb"}}, {}, "a.htm");
    // Skipping logs no percent for a.htm, yet its bytes count as done, so the total goes straight
    // to 100 after b.htm.
    EXPECT_EQ(log_, (std::vector<std::string>{"start a.htm", "start b.htm", "total 100", "file 100"}));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"b.htm"}));
}

TEST_F(UnzipperTest, FlatLayoutTakesMatchingFilesIntoTheRoot) {
    UnzipOptions options;
    options.fileMask = "*.lng";
    options.recreateFolders = false;
    Unzip({{.name = "lang/"}, {.name = "lang/EN.LNG", .data = "en"}, {.name = "zh.lng", .data = "zh"},
           {.name = "index.htm", .data = "x"}},
          options);
    // "*.lng" matches "EN.LNG" regardless of case. The folder "lang" is not made and "index.htm"
    // is left out.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"EN.LNG", "zh.lng"}));
}

TEST_F(UnzipperTest, RefusedArchiveWritesNothing) {
    EXPECT_THROW(Unzip({{.name = "index.htm", .data = "x"}, {.name = "a/b", .data = "y"}, {.name = "a", .data = "z"}}),
                 platform::TextError);
    EXPECT_TRUE(Entries().empty());
    // The refusal comes from planning, before the first start event, so the log stays empty.
    EXPECT_TRUE(log_.empty());
}

// The file system as a faked fstatvfs reports it, in 4 KiB blocks: an
// archive whose declared files (rounded up to blocks) and folders (a block
// each, those its members' paths imply included) leave less than the spare
// space, or too few inodes, is refused before anything is written.
TEST_F(UnzipperTest, AnArchiveThatDoesNotFitWithRoomToSpareWritesNothing) {
    constexpr uint64_t kBlock = 4096;
    // 5,000 bytes take two blocks, the empty file none, the other files one
    // each, and so do the folders "pages" (an entry of its own), "pages/sub"
    // and "pages/sub/deep" (only implied): 7 blocks and 7 inodes.
    const std::vector<ZipEntrySpec> entries = {{.name = "pages/"},
                                               {.name = "pages/a.htm", .data = std::string(5000, 'a')},
                                               {.name = "empty.txt"},
                                               {.name = "pages/sub/deep/b.htm", .data = "b"},
                                               {.name = "pages/sub/c.htm", .data = "c"}};
    // This is the spare space plus 7 blocks: kSpareBytes + 28,672 bytes.
    constexpr uint64_t kNeeded = FolderTarget::kSpareBytes + 7 * kBlock;
    struct RoomCase {
        const char* name;
        std::optional<FolderSpace> space;
        bool fits;
    };
    const RoomCase cases[] = {
        {"exactly enough", FolderSpace{kNeeded, kBlock, FolderTarget::kSpareEntries + 7}, true},
        {"inodes not counted", FolderSpace{kNeeded, kBlock, std::nullopt}, true},
        {"a byte short", FolderSpace{kNeeded - 1, kBlock, std::nullopt}, false},
        {"an inode short", FolderSpace{kNeeded, kBlock, FolderTarget::kSpareEntries + 6}, false},
        {"the space unknown", std::nullopt, false},
    };
    for (const RoomCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty out_ and an empty log, so a refused case can be seen to
        // write and log nothing.
        fs::remove_all(out_);
        fs::create_directory(out_);
        log_.clear();
        const auto probe = [&](int) { return c.space; };
        if (c.fits) {
            Unzip(entries, {}, "", probe);
            EXPECT_EQ(Entries(), (std::vector<std::string>{"empty.txt", "pages", "pages/a.htm", "pages/sub",
                                                           "pages/sub/c.htm", "pages/sub/deep",
                                                           "pages/sub/deep/b.htm"}));
        } else {
            EXPECT_THROW(Unzip(entries, {}, "", probe), platform::TextError);
            EXPECT_TRUE(Entries().empty());
            EXPECT_TRUE(log_.empty());
        }
    }
}

TEST_F(UnzipperTest, NeverWritesThroughALinkInTheFolder) {
    const fs::path outside = temp_ / "outside";
    fs::create_directory(outside);
    // The folder and file links both point outside out_.
    fs::create_directory_symlink(outside, out_ / "pages");
    fs::create_symlink(outside / "file", out_ / "file");
    EXPECT_THROW(Unzip({{.name = "pages/a.htm", .data = "x"}}), platform::TextError);
    // The link named "file" is replaced by a regular file rather than followed, so the target
    // outside stays unwritten.
    Unzip({{.name = "file", .data = "replaces the link"}});
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_FALSE(fs::is_symlink(out_ / "file"));
}

TEST_F(UnzipperTest, ReplacesFilesButNotFolders) {
    Unzip({{.name = "ro.htm", .data = "old", .unixMode = 0100444}});
    // The old file is read-only, yet it is replaced.
    Unzip({{.name = "ro.htm", .data = "new", .unixMode = 0100644}});
    EXPECT_EQ(testsupport::ReadFileBytes(out_ / "ro.htm"), "new");
    fs::create_directory(out_ / "dir");
    // A folder already in the way of a file member makes the extraction throw instead of replacing
    // it.
    EXPECT_THROW(Unzip({{.name = "dir", .data = "x"}}), platform::TextError);
}

}  // namespace
