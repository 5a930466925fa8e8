// PackageArchive: one listing and plan serve both extractions, and what
// they took goes back to the system when the archive is let go, here after
// a refusal at the plan and one at the room check: the launcher then stays
// without a page for as long as the user leaves it.
//
// Resident sizes of the whole process: skipped under a sanitizer, whose
// allocator keeps freed memory.
#include <malloc.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/package_archive.h"
#include "platform/base/text_error.h"
#include "platform/zip/unzipper.h"
#include "tests/support/resident_memory.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_builder.h"

namespace {

namespace fs = std::filesystem;
using launcher::PackageArchive;
using testsupport::ZipEntrySpec;

constexpr uint64_t kMiB = uint64_t{1} << 20;

TEST(PackageArchiveTest, ExtractsTheLanguageFilesThenEverythingFromOneListing) {
    const testsupport::TempDir temp;
    const std::string folder = temp.path().string() + "/";
    testsupport::WriteZip(temp / "temp.zip", {{.name = "index.htm", .data = "x"}, {.name = "lang/zh.lng", .data = "z"}});
    PackageArchive archive(folder, "temp.zip");
    platform::zip::Unzipper unzipper;
    platform::zip::UnzipOptions languages;
    languages.fileMask = "*.lng";
    languages.recreateFolders = false;
    archive.Unzip(unzipper, languages);
    EXPECT_TRUE(fs::exists(temp / "zh.lng"));
    EXPECT_FALSE(fs::exists(temp / "index.htm"));
    archive.Unzip(unzipper, {});
    EXPECT_TRUE(fs::exists(temp / "index.htm"));
    EXPECT_TRUE(fs::exists(temp / "lang/zh.lng"));
}

TEST(PackageArchiveTest, ARefusedPackageLeavesNoMemoryBehind) {
    if (testsupport::kSanitizedAllocator) GTEST_SKIP() << "resident sizes are the sanitizer allocator's";
    const testsupport::TempDir temp;
    const std::string folder = temp.path().string() + "/";
    // 10,000 members, each through 127 folders of its own: the listing and
    // the plan take some 15 MB.
    std::vector<ZipEntrySpec> entries;
    for (int i = 0; i < 10000; ++i) {
        std::string name = std::to_string(10000 + i);
        for (int part = 1; part < 128; ++part) name += "/d";
        entries.push_back({.name = std::move(name), .data = "x", .store = true});
    }
    const auto noRoom = [](int) { return platform::zip::FolderSpace{0, 4096, 0}; };
    struct RefusalCase {
        const char* name;
        std::vector<ZipEntrySpec> entries;
    };
    std::vector<RefusalCase> cases = {{"at the room check", entries}, {"at the plan", entries}};
    cases[1].entries.push_back({.name = "../x", .data = "x"});
    entries.clear();
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteZip(temp / "temp.zip", c.entries);
        malloc_trim(0);
        const uint64_t before = testsupport::ResidentBytes();
        ASSERT_TRUE(testsupport::ResetPeakResident());
        EXPECT_THROW(
            {
                PackageArchive archive(folder, "temp.zip", noRoom);
                platform::zip::Unzipper unzipper;
                archive.Unzip(unzipper, {});
            },
            platform::TextError);
        const uint64_t peak = testsupport::PeakResidentBytes() - before;
        const uint64_t after = testsupport::ResidentBytes() - std::min(before, testsupport::ResidentBytes());
        ASSERT_GT(peak, 8 * kMiB) << "the package is too small to show anything";
        EXPECT_LT(after, peak / 8) << "peak " << peak / kMiB << " MiB";
        EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), {}), 1) << "only temp.zip";
    }
}

}  // namespace
