// The real tassmere, copied into a folder of its own, with a fake xdg-open
// first on PATH. The fake writes its arguments, one a line, to descriptor 3
// and then waits for descriptor 4 to end. Both reach it only through
// tassmere, which hands on what it inherits. So the test reads descriptor 3
// to its end after tassmere has exited and it has let the fake go: an empty
// text means nothing was started, and tassmere's exit while the fake still
// waited shows that it does not wait for the file manager.

#include "platform/base/text.h"
#include "tests/support/spawned_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using testsupport::SpawnedProcess;

constexpr char kFakeXdgOpen[] = R"(#!/bin/sh
for argument in "$@"; do printf '%s\n' "$argument" >&3; done
read -r gate <&4
)";

// "录像" in GBK, and its file URI form.
constexpr std::string_view kGbkFolder = "\xC2\xBC\xCF\xF1";
constexpr std::string_view kFolderUri = "%E5%BD%95%E5%83%8F";

std::string Utf16LeWithBom(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

class TassmereTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::canonical(dir_.path());
        // Paths go into URIs unencoded in the expectations below.
        ASSERT_EQ(root_.string().find_first_not_of("/-._~abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"),
                  std::string::npos);
        fs::create_directories(root_ / "app");
        fs::create_directories(root_ / "bin");
        fs::copy_file(testsupport::BinFolder() / "tassmere", root_ / "app" / "tassmere");
        std::ofstream(root_ / "bin" / "xdg-open") << kFakeXdgOpen;
        fs::permissions(root_ / "bin" / "xdg-open", fs::perms::owner_all);
    }

    void WriteSettings(const std::string& bytes) {
        std::ofstream(root_ / "app" / "captureconfig.ini", std::ios::binary) << bytes;
    }

    // Runs tassmere in `root_` and returns the fake's argument lines.
    std::string Run() {
        testsupport::Pipe arguments = testsupport::MakePipe();
        testsupport::Pipe gate = testsupport::MakePipe();
        const char* path = std::getenv("PATH");
        SpawnedProcess tassmere({
            .argv = {(root_ / "app" / "tassmere").string()},
            .environment = {{"PATH", (root_ / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")}},
            .workingFolder = root_,
            .descriptors = {{arguments.write.Get(), 3}, {gate.read.Get(), 4}},
        });
        arguments.write.Close();
        gate.read.Close();
        const std::optional<int> status = tassmere.WaitForExit();
        EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
        gate.write.Close();
        const std::optional<std::string> lines = testsupport::ReadToEnd(arguments.read.Get());
        EXPECT_TRUE(lines) << "xdg-open did not end";
        return lines.value_or("");
    }

    std::string Uri(const std::string& relative) const { return "file://" + root_.string() + "/" + relative + "\n"; }

    testsupport::TempDir dir_;
    fs::path root_;
};

TEST_F(TassmereTest, WithoutSettingsTheDefaultFolderIsMadeAndOpened) {
    EXPECT_EQ(Run(), Uri("app/Project/"));
    EXPECT_TRUE(fs::is_directory(root_ / "app" / "Project"));
    // Again, with the folder there.
    EXPECT_EQ(Run(), Uri("app/Project/"));
}

TEST_F(TassmereTest, ConfiguredFolderIsOpenedAndTheDefaultStillMade) {
    fs::create_directories(root_ / "saved" / "lessons");
    // Written with the platform's separators, among other keys.
    std::string windowsPath = (root_ / "saved" / "lessons").string();
    std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
    WriteSettings("[other]\r\nsaverootpath=/nowhere\r\n[Config]\r\nsavepath=x\r\n SaveRootPath = " + windowsPath +
                  "\r\n");
    EXPECT_EQ(Run(), Uri("saved/lessons"));
    EXPECT_TRUE(fs::is_directory(root_ / "app" / "Project"));
}

TEST_F(TassmereTest, EmptyOrMissingFolderStartsNothing) {
    WriteSettings("[config]\nsaverootpath=\n");
    EXPECT_EQ(Run(), "");
    EXPECT_TRUE(fs::is_directory(root_ / "app" / "Project"));

    WriteSettings("[config]\nsaverootpath=" + (root_ / "missing").string() + "\n");
    EXPECT_EQ(Run(), "");
    EXPECT_FALSE(fs::exists(root_ / "missing"));

    // A file is no folder.
    std::ofstream(root_ / "file") << "x";
    WriteSettings("[config]\nsaverootpath=" + (root_ / "file").string() + "\n");
    EXPECT_EQ(Run(), "");
}

TEST_F(TassmereTest, ChineseFolderFromGbkAndUtf16Settings) {
    fs::create_directories(root_ / "录像");
    WriteSettings("[config]\r\nsaverootpath=" + root_.string() + "/" + std::string(kGbkFolder) + "\r\n");
    EXPECT_EQ(Run(), Uri(std::string(kFolderUri)));

    WriteSettings(Utf16LeWithBom(u"[config]\r\nsaverootpath=" + platform::Utf8ToUtf16(root_.string()) + u"/录像\r\n"));
    EXPECT_EQ(Run(), Uri(std::string(kFolderUri)));
}

TEST_F(TassmereTest, ValueLikeAnOptionIsAFolderInTheUri) {
    fs::create_directories(root_ / "-x");
    WriteSettings("[config]\nsaverootpath=-x\n");
    EXPECT_EQ(Run(), Uri("-x"));
}

}  // namespace
