// The start-up choice of the language file, seen from outside: a copy of a
// small program that starts the launcher's units is placed in a folder
// tree of its own (bin/ and the selection file's Languages/ beside it) and
// prints the file the translator took and whether it may write it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/base/ansi_text.h"
#include "tests/support/file_bytes.h"
#include "tests/support/spawned_process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// What the probe printed; readOnly stays true when nothing could be read.
struct Choice {
    std::string fileName;
    bool readOnly = true;
};

class LanguageSelection : public testing::Test {
protected:
    void SetUp() override {
        // canonical resolves symlinks in the temp path, so the expected names match the ones the
        // probe prints.
        root_ = fs::canonical(temp_.path());
        fs::create_directories(root_ / "bin");
        // The probe is copied under the launcher's name, because the language file takes its name
        // from the program's file.
        InstallProgram("brannock");
    }
    void InstallProgram(const std::string& name) {
        fs::copy_file(testsupport::BinFolder() / "language_probe", root_ / "bin" / name);
    }
    void Select(const std::string& selectionFile) {
        fs::create_directories(root_ / "Languages");
        testsupport::WriteFileBytes(root_ / "Languages" / "Language.ini", selectionFile);
    }
    Choice Run(const std::string& program = "brannock", const char* argument = nullptr) {
        testsupport::Pipe out = testsupport::MakePipe();
        testsupport::SpawnOptions options;
        options.argv = {(root_ / "bin" / program).string()};
        if (argument != nullptr) options.argv.emplace_back(argument);
        options.descriptors = {{out.write.Get(), 1}};
        testsupport::SpawnedProcess probe(options);
        // Closing the parent's write end lets ReadToEnd see end of file once the probe exits;
        // otherwise the read would never end.
        out.write.Close();
        const std::optional<std::string> text = testsupport::ReadToEnd(out.read.Get());
        const std::optional<int> status = probe.WaitForExit();
        EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
        Choice choice;
        if (!text) return choice;
        const size_t newline = text->find('\n');
        // For "…/bin/brannock.lng\n1\n", fileName is the first line, and readOnly is true because
        // the second line starts with 1.
        choice.fileName = text->substr(0, newline);
        choice.readOnly = text->substr(newline + 1, 1) == "1";
        return choice;
    }
    // Where the program's own language file is expected: in bin/, named after the program with
    // .lng.
    std::string Own(const std::string& name = "brannock.lng") { return (root_ / "bin" / name).string(); }

    testsupport::TempDir temp_;
    fs::path root_;
};

TEST_F(LanguageSelection, WithoutASelectionFileTheProgramsOwnFileIsReadOnly) {
    const Choice choice = Run();
    EXPECT_EQ(choice.fileName, Own());
    EXPECT_TRUE(choice.readOnly);
}

TEST_F(LanguageSelection, FoldersThatNameNothingUsableLeaveTheProgramsOwnFile) {
    fs::create_directories(root_ / "Languages" / "zh");
    // Each selection names nothing usable: an empty value, a missing key, a missing folder, an
    // absolute path, or the program's own folder reached another way.
    const std::string cases[] = {
        "[Language]\r\nLanguagePath=\r\n",
        "[Language]\r\nOther=zh\r\n",
        "[Language]\r\nLanguagePath=missing\r\n",
        "[Language]\r\nLanguagePath=" + (root_ / "Languages" / "zh").string() + "\r\n",  // absolute
        "[Language]\r\nLanguagePath=../bin\r\n",  // the program's folder by another path
    };
    for (const std::string& selection : cases) {
        Select(selection);
        const Choice choice = Run();
        EXPECT_EQ(choice.fileName, Own()) << selection;
        EXPECT_TRUE(choice.readOnly) << selection;
    }
}

TEST_F(LanguageSelection, AnExistingLanguageFolderIsWrittenOnTheProgramsName) {
    fs::create_directories(root_ / "Languages" / "sub" / "zh");
    // Section and key match regardless of case, the UTF-16LE text is decoded, spaces around = are
    // ignored, and a backslash separates folders.
    Select(testsupport::Utf16LeFile("[language]\r\nlanguagepath = sub\\zh\r\n"));  // backslashes separate
    const Choice choice = Run();
    EXPECT_EQ(choice.fileName, (root_ / "Languages" / "sub" / "zh" / "brannock.lng").string());
    EXPECT_FALSE(choice.readOnly);
}

TEST_F(LanguageSelection, ARenamedCopyReadsTheFileOfItsOwnName) {
    // The .lng name follows the copy's own file name, not the launcher's.
    InstallProgram("course.bin");
    EXPECT_EQ(Run("course.bin").fileName, Own("course.lng"));
    fs::create_directories(root_ / "Languages" / "zh");
    // Lines ending with LF alone are read as well.
    Select("[Language]\nLanguagePath=zh\n");
    EXPECT_EQ(Run("course.bin").fileName, (root_ / "Languages" / "zh" / "course.lng").string());
}

TEST_F(LanguageSelection, AWritableSetUpLeavesTheTablesTextsWhenTheUnitsEnd) {
    fs::create_directories(root_ / "Languages" / "zh");
    Select("[Language]\nLanguagePath=zh\n");
    const Choice choice = Run("brannock", "appstr");
    // The file is written when the units end, after the probe has printed. Both the table's
    // section and its ConfirmExit text must then be in it.
    const std::string written = platform::DecodeTextFile(testsupport::ReadFileBytes(choice.fileName));
    EXPECT_NE(written.find("[TAppStr]\r\nConfirmCloseWnd1="), std::string::npos) << written;
    EXPECT_NE(written.find("ConfirmExit=确认退出？\r\n"), std::string::npos) << written;
}

}  // namespace
