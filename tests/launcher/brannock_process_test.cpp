// brannock as a program: a package made from the built launcher unpacks
// itself at start, and a later start of a launcher of the same file name
// ends at once, bringing the first to the front.
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/spawned_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_builder.h"

namespace {

namespace fs = std::filesystem;

class BrannockProcessTest : public testing::Test {
protected:
    testsupport::SpawnOptions Options(const fs::path& program, int errors) {
        testsupport::SpawnOptions options;
        options.argv = {program.string()};
        options.environment = {{"TMPDIR", tmp_.string()},
                               {"KVD_IPC_DIR", (temp_ / "ipc").string()},
                               {"KVD_UI", "headless"},
                               {"KVD_DEBUG_OUTPUT", "1"}};
        options.descriptors = {{errors, 2}};
        return options;
    }
    // The first debug line of the first instance that begins with `prefix`.
    std::optional<std::string> LineStarting(const std::string& prefix) {
        while (const auto line = testsupport::ReadLine(errors_.read.Get())) {
            if (line->rfind(prefix, 0) == 0) return line;
        }
        return std::nullopt;
    }

    testsupport::TempDir temp_;
    fs::path tmp_ = temp_ / "tmp";
    testsupport::Pipe errors_ = testsupport::MakePipe();
};

TEST_F(BrannockProcessTest, PackageUnpacksItselfAndALaterStartEndsAtOnce) {
    fs::create_directories(tmp_);
    fs::create_directories(temp_ / "app");
    const fs::path package = temp_ / "app" / "brannock";
    const std::string image = testsupport::ReadFileBytes(testsupport::BinFolder() / "brannock");
    testsupport::WriteFileBytes(
        package, testsupport::PackageBytes(image, testsupport::ZipBytes({{.name = "index.htm", .data = "<html/>"},
                                                                         {.name = "lang/en.lng", .data = "[TAppStr]\r\n"}})));
    fs::permissions(package, fs::perms::owner_all);

    testsupport::SpawnedProcess first(Options(package, errors_.write.Get()));
    const auto startPage = LineStarting("brannock: start page ");
    ASSERT_TRUE(startPage);
    const fs::path page = startPage->substr(std::string("brannock: start page ").size());
    EXPECT_EQ(page.parent_path().parent_path(), tmp_);
    EXPECT_EQ(testsupport::ReadFileBytes(page), "<html/>");
    EXPECT_TRUE(fs::exists(page.parent_path() / "en.lng"));
    EXPECT_FALSE(fs::exists(page.parent_path() / "temp.zip"));

    // The launcher as built has the same file name: it counts as the same.
    const testsupport::Pipe quiet = testsupport::MakePipe();
    testsupport::SpawnOptions later = Options(testsupport::BinFolder() / "brannock", quiet.write.Get());
    later.argv.push_back("page.htm");
    testsupport::SpawnedProcess second(later);
    const auto status = second.WaitForExit();
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_TRUE(LineStarting("one instance: a later start brings this one to the front"));
    EXPECT_TRUE(first.Running());
}

}  // namespace
