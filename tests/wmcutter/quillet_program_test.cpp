// quillet as a program: its exit code says whether it wrote the output (0),
// could not (1) or was given a wrong command line (2); it says on standard
// error why it wrote nothing or less, never harms the source and leaves no
// temporary file.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "tests/platform/media/asf_header.h"
#include "tests/platform/media/wm_fixtures.h"
#include "platform/media/media_device.h"
#include "tests/support/child_process.h"
#include "tests/support/failing_writes.h"
#include "tests/support/open_shim.h"
#include "tests/support/temp_dir.h"
#include "tests/wmcutter/cut_output.h"

namespace {

// The data object's own fields before its first packet.
constexpr uint64_t kDataObjectHead = 50;

std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(QuilletProgram, ExitCodeSaysWhetherItWroteAndStandardErrorWhy) {
    enum class Output { Untouched, Missing, WithoutSamples, Copy };
    const struct {
        const char* name;
        std::vector<std::string> arguments;  // SOURCE, OUTPUT, CUT and FOLDER replaced
        void (*prepare)(const std::filesystem::path& folder);
        const char* said;
        Output output;
        int exitCode;
    } cases[] = {
        {"two arguments", {"SOURCE", "OUTPUT"}, nullptr, "usage: quillet", Output::Untouched, 2},
        {"four arguments", {"SOURCE", "OUTPUT", "CUT", "CUT"}, nullptr, "usage: quillet", Output::Untouched, 2},
        {"a missing source", {"FOLDER/none.wmv", "OUTPUT", "CUT"}, nullptr, "there is no such file",
         Output::Untouched, 1},
        {"the output a hard link to the source", {"FOLDER/source.wmv", "FOLDER/link.wmv", "CUT"},
         [](const std::filesystem::path& folder) {
             std::filesystem::create_hard_link(folder / "source.wmv", folder / "link.wmv");
         },
         "is the source itself", Output::Untouched, 1},
        {"the output a symbolic link to the source", {"FOLDER/source.wmv", "FOLDER/link.wmv", "CUT"},
         [](const std::filesystem::path& folder) {
             std::filesystem::create_symlink("source.wmv", folder / "link.wmv");
         },
         "is the source itself", Output::Untouched, 1},
        {"a missing output folder", {"SOURCE", "FOLDER/none/out.wmv", "CUT"}, nullptr,
         "cannot be written (making the file failed: No such file or directory)", Output::Missing, 1},
        // Written to a pipe (no duration in its header) and cut after its
        // header: no sample gives one either.
        {"a source without duration", {"FOLDER/header.wmv", "OUTPUT", "CUT"},
         [](const std::filesystem::path& folder) {
             const std::filesystem::path header = folder / "header.wmv";
             std::filesystem::copy_file(mediatest::PipeWrittenFile(), header);
             std::filesystem::resize_file(header, mediatest::ReadAsfHeader(header).headerSize + kDataObjectHead);
         },
         "gives no duration", Output::WithoutSamples, 0},
        {"a missing cut list", {"SOURCE", "OUTPUT", "FOLDER/none.ini"}, nullptr, "cannot be read", Output::Copy, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir folder;
        const std::filesystem::path source = folder / "source.wmv";
        std::filesystem::copy_file(mediatest::CutSourceFile(), source);
        const std::filesystem::path output = folder / "out.wmv";
        std::ofstream(output) << "earlier output";
        cuttest::WriteCutList(folder / "cut.ini", {"10=20"});
        if (c.prepare) c.prepare(folder.path());
        const std::string sourceBytes = ReadBytes(source);

        std::vector<std::string> arguments;
        for (const std::string& argument : c.arguments) {
            std::string replaced = argument;
            if (replaced == "SOURCE") replaced = source.string();
            if (replaced == "OUTPUT") replaced = output.string();
            if (replaced == "CUT") replaced = (folder / "cut.ini").string();
            if (replaced.rfind("FOLDER", 0) == 0) replaced = folder.path().string() + replaced.substr(6);
            arguments.push_back(replaced);
        }
        const testsupport::ProgramRun run = cuttest::RunQuillet(arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
        EXPECT_EQ(ReadBytes(source), sourceBytes);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
            EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
        }
        switch (c.output) {
            case Output::Untouched: EXPECT_EQ(ReadBytes(output), "earlier output"); break;
            case Output::Missing: EXPECT_FALSE(std::filesystem::exists(folder / "none")); break;
            case Output::WithoutSamples:
                EXPECT_TRUE(testsupport::ProbeWithFfprobe(output).ok);
                EXPECT_TRUE(testsupport::ProbePackets(output).empty());
                break;
            case Output::Copy:
                EXPECT_EQ(cuttest::PictureChecksums(output), cuttest::PictureChecksums(source));
                break;
        }
    }
}

// A write that fails fails the cut: past the file size limit (a full disk
// fails the same way), with SIGXFSZ at its default action, quillet says
// which file could not be written and the system's error, removes the
// output and the temporary file and ends with 1.
TEST(QuilletProgram, AWriteThatFailsFailsTheCutAndLeavesNothing) {
    const struct {
        const char* name;
        const char* cutList;
        uint64_t limit;
        const char* file;  // OUT replaced
    } cases[] = {
        {"the output's data", "10=20", 200'000, "the output OUT cannot be written"},
        {"a head's temporary file", "0=5.3", 30'000, "the temporary file OUT."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir folder;
        const std::filesystem::path output = folder / "out.wmv";
        cuttest::WriteCutList(folder / "cut.ini", {c.cutList});
        const std::filesystem::path source = mediatest::CutSourceFile();
        const testsupport::FailingWritesRun run = testsupport::RunWithFailingWrites(
            testsupport::BinFolder() / "quillet", {source.string(), output.string(), (folder / "cut.ini").string()},
            {.fileSizeLimit = c.limit});
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.status;
        std::string file = c.file;
        file.replace(file.find("OUT"), 3, output.string());
        EXPECT_NE(run.output.find("quillet: " + file), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("cannot be written (writing the data failed: File too large); no output is left\n"),
                  std::string::npos)
            << run.output;
        EXPECT_FALSE(std::filesystem::exists(output));
        EXPECT_TRUE(cuttest::TempFilesIn(folder.path(), "out.wmv.").empty());
    }
}

// Its notes going into a pipe that nobody reads any more (quillet ... 2>&1
// | head -0): the notes are lost, the cut is not, and nothing is left
// behind. The source's heads cannot be re-encoded, so a note is written
// while a head's temporary file exists.
TEST(QuilletProgram, NotesNobodyReadsLoseNothingElse) {
    testsupport::TempDir folder;
    const std::filesystem::path source = folder / "source.wmv";
    std::filesystem::copy_file(mediatest::CutSourceFile(), source);
    cuttest::PatchVideoFormat(source, platform::MakeFourCC('W', 'M', 'V', '3'));
    const std::filesystem::path output = folder / "out.wmv";
    cuttest::WriteCutList(folder / "cut.ini", {"10=19.7"});
    const testsupport::FailingWritesRun run =
        testsupport::RunWithFailingWrites(testsupport::BinFolder() / "quillet",
                                          {source.string(), output.string(), (folder / "cut.ini").string()},
                                          {.closedOutput = true});
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
    EXPECT_TRUE(cuttest::TempFilesIn(folder.path(), "out.wmv.").empty());
    ASSERT_TRUE(std::filesystem::exists(output));
    cuttest::PatchVideoFormat(output, platform::MakeFourCC('W', 'M', 'V', '2'));
    EXPECT_NEAR(testsupport::ProbeWithFfprobe(output).duration, 50.3, 0.2);
}

// Somebody who can write the output's folder puts a link to another file at
// the output's name once quillet has deleted it: the output is made anew,
// never written through the link.
TEST(QuilletProgram, ALinkPutAtTheOutputLeadsNowhere) {
    testsupport::TempDir folder;
    const std::filesystem::path victim = folder / "notes.txt";
    std::ofstream(victim) << "mine";
    const std::filesystem::path output = folder / "out.wmv";
    cuttest::WriteCutList(folder / "cut.ini", {"10=20"});
    const testsupport::ProgramRun run =
        testsupport::RunWithLinksTo(victim, output.string(), testsupport::BinFolder() / "quillet",
                                    {mediatest::CutSourceFile().string(), output.string(), (folder / "cut.ini").string()});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(ReadBytes(victim) == "mine") << "the other file was written";
    EXPECT_FALSE(std::filesystem::is_symlink(output));
    EXPECT_FALSE(testsupport::ProbePackets(output).empty());
}

// Interrupted while it writes a head's temporary file, quillet removes it
// and the unfinished output and ends as the signal ends a program; so does
// the dialog's program running the same job (a lost display ends it with
// SIGTERM).
TEST(QuilletProgram, AnInterruptedCutLeavesNothingBehind) {
    for (const char* program : {"quillet", "quillet_dialog"}) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(testing::Message() << program << ", " << strsignal(signal));
            testsupport::TempDir folder;
            const std::filesystem::path output = folder / "out.wmv";
            cuttest::WriteCutList(folder / "cut.ini", {"10=19.7"});  // a head to re-encode
            const std::optional<int> status = testsupport::InterruptOnceCreated(
                signal, output.string() + ".", testsupport::BinFolder() / program,
                {mediatest::CutSourceFile().string(), output.string(), (folder / "cut.ini").string()});
            ASSERT_TRUE(status);
            EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal) << *status;
            EXPECT_TRUE(cuttest::TempFilesIn(folder.path(), "out.wmv.").empty());
            EXPECT_FALSE(std::filesystem::exists(output));
        }
    }
}

}  // namespace
