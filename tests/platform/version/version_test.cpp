/*
 * Checks the version block format end to end. EncodeVersionBlock builds bytes from string tables
 * keyed by table name, VersionBlock::Parse accepts only a whole, undamaged block, and Query
 * answers "\StringFileInfo\<table>\<name>" paths. ReadVersionBlock reads such a block from the
 * built probe programs and gives nothing for scripts, empty or missing files, directories and cut
 * programs. ReadElfSection is checked directly for its three outcomes. SiblingProgram drops a
 * trailing ".exe" of any case.
 */
#include "platform/version/elf_section.h"
#include "platform/version/version_block.h"
#include "platform/version/version_info.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using platform::version::EncodeVersionBlock;
using platform::version::ReadVersionBlock;
using platform::version::VersionBlock;
using platform::version::VersionStringTable;

// Path into the second table of SampleBlock; the probe programs' blocks are queried with it too.
constexpr const char* kFileVersion = "\\StringFileInfo\\080403A8\\FileVersion";

std::vector<uint8_t> SampleBlock() {
    return EncodeVersionBlock({{"040904B0", {{"FileVersion", "en"}}},
                               {"080403A8", {{"ProductName", "套件"}, {"FileVersion", "1.2.3.4"}}}});
}

TEST(VersionBlockTest, QueryFindsTheTextOfTheNamedTable) {
    const auto bytes = SampleBlock();
    const auto block = VersionBlock::Parse(bytes.data(), bytes.size());
    ASSERT_TRUE(block);
    EXPECT_EQ(block->Query(kFileVersion), "1.2.3.4");
    EXPECT_EQ(block->Query("\\StringFileInfo\\080403a8\\FileVersion"), "1.2.3.4");
    EXPECT_EQ(block->Query("\\StringFileInfo\\040904B0\\FileVersion"), "en");
    EXPECT_EQ(block->Query("\\StringFileInfo\\080403A8\\ProductName"), "套件");
    EXPECT_FALSE(block->Query("\\StringFileInfo\\080403A8\\fileversion"));
    // A table key that is not in the block gives nothing; there is no fallback to another table.
    EXPECT_FALSE(block->Query("\\StringFileInfo\\080404B0\\FileVersion"));
    EXPECT_FALSE(block->Query("\\VarFileInfo\\Translation"));
    EXPECT_FALSE(block->Query("\\StringFileInfo\\080403A8"));
}

TEST(VersionBlockTest, DamagedBlocksAreNoBlocks) {
    const auto good = SampleBlock();
    ASSERT_TRUE(VersionBlock::Parse(good.data(), good.size()));
    // Every cut short of the whole block, and one byte too many.
    for (size_t size = 0; size < good.size(); ++size) {
        EXPECT_FALSE(VersionBlock::Parse(good.data(), size)) << size;
    }
    auto longer = good;
    longer.push_back(0);
    // One trailing byte too many is refused, so Parse requires the data to end exactly where the
    // block ends.
    EXPECT_FALSE(VersionBlock::Parse(longer.data(), longer.size()));
    auto badMagic = good;
    badMagic[0] = 'X';
    EXPECT_FALSE(VersionBlock::Parse(badMagic.data(), badMagic.size()));
    auto badLanguage = good;
    badLanguage[6] = 'Z';
    EXPECT_FALSE(VersionBlock::Parse(badLanguage.data(), badLanguage.size()));
    auto hugeLength = good;
    // Bytes 16 and 17 set to 0xFF must be refused by Parse, not followed past the buffer's end.
    hugeLength[16] = 0xFF;
    hugeLength[17] = 0xFF;
    EXPECT_FALSE(VersionBlock::Parse(hugeLength.data(), hugeLength.size()));
    // A table with a four-character key and no strings makes EncodeVersionBlock give back an empty
    // vector, not a block.
    EXPECT_TRUE(EncodeVersionBlock({{"0804", {}}}).empty());
}

TEST(VersionInfoTest, BuiltProgramsCarryTheirBlocks) {
    EXPECT_EQ(ReadVersionBlock(KVD_PROBE_SAME)->Query(kFileVersion), "V5.1.0.7");
    EXPECT_EQ(ReadVersionBlock(KVD_PROBE_BLANK)->Query(kFileVersion), "V5.1.0.7 ");
    EXPECT_EQ(ReadVersionBlock(KVD_PROBE_CHINESE)->Query(kFileVersion), "版本 V5.1.0.7 \"测试\" \\");
    const auto english = ReadVersionBlock(KVD_PROBE_ENGLISH);
    ASSERT_TRUE(english);
    EXPECT_FALSE(english->Query(kFileVersion));
    EXPECT_EQ(english->Query("\\StringFileInfo\\040904B0\\FileVersion"), "V5.1.0.7");
}

TEST(VersionInfoTest, FilesWithoutBlockGiveNone) {
    testsupport::TempDir temp;
    std::ofstream(temp / "script") << "#!/bin/sh\necho hello\n";
    std::ofstream(temp / "empty");
    const std::vector<std::filesystem::path> files = {KVD_PROBE_NONE, temp / "missing", temp / "script",
                                                      temp / "empty", temp.path()};
    for (const auto& file : files) EXPECT_FALSE(ReadVersionBlock(file)) << file;
    std::vector<uint8_t> bytes;
    EXPECT_EQ(platform::version::ReadElfSection(temp / "script", ".kvd_version", 1024, bytes),
              platform::version::ElfSectionResult::NotElf);
    EXPECT_EQ(platform::version::ReadElfSection(KVD_PROBE_NONE, ".kvd_version", 1024, bytes),
              platform::version::ElfSectionResult::NoSection);
    EXPECT_EQ(platform::version::ReadElfSection(KVD_PROBE_SAME, ".kvd_version", 4, bytes),
              platform::version::ElfSectionResult::NoSection);
}

TEST(VersionInfoTest, TruncatedProgramIsNoProgram) {
    testsupport::TempDir temp;
    std::ifstream in(KVD_PROBE_SAME, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Keep the ELF header, lose the section headers at the end.
    std::ofstream(temp / "cut", std::ios::binary).write(bytes.data(), 200);
    // 200 bytes keep the start of the file; ReadVersionBlock must give nothing for it rather than
    // fail or read beyond it.
    EXPECT_FALSE(ReadVersionBlock(temp / "cut"));
}

TEST(VersionInfoTest, SiblingsAreNamedWithoutExe) {
    const std::filesystem::path folder = "/opt/suite";
    EXPECT_EQ(platform::version::SiblingProgram(folder, "Morvell.exe"), "/opt/suite/Morvell");
    // The ".exe" suffix is compared without regard to case.
    EXPECT_EQ(platform::version::SiblingProgram(folder, "Kestrin.EXE"), "/opt/suite/Kestrin");
    EXPECT_EQ(platform::version::SiblingProgram(folder, "Kestrin"), "/opt/suite/Kestrin");
    // A name that is only ".exe" keeps it, so the result never has an empty file name.
    EXPECT_EQ(platform::version::SiblingProgram(folder, ".exe"), "/opt/suite/.exe");
}

}  // namespace
