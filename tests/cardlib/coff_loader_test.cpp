// The firmware loader over files from the COFF builder: every version and
// byte order, the sections it loads and leaves, its progress lines, and the
// files it refuses.
#include "cardlib/coff_format.h"
#include "tests/cardlib/every_coff_format.h"
#include "tests/cardlib/loader_run.h"
#include "tests/support/coff_builder.h"

#include <gtest/gtest.h>

namespace {

using cardlib_test::RunLoader;
using cardlib_test::SinkWrite;
using testsupport::CoffBuilder;
using testsupport::CoffByteOrder;
using testsupport::CoffVersion;

constexpr uint32_t kText = cardlib::coff::kSectionText;
constexpr uint32_t kCopy = cardlib::coff::kSectionCopy;
constexpr uint32_t kBss = cardlib::coff::kSectionBss;

// Each byte depends on i*13 and on i>>9, so the pattern shifts every 512 bytes. With seed 1, byte
// 0 is 1 and byte 512 is 2, even though 512*13 wraps to 0 mod 256. A block written at the wrong
// offset therefore shows up as a mismatch.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 13 + (i >> 9));
    return bytes;
}

// lower_bound finds the first written byte at or past address. The range counts as touched when
// that byte lies before address+size, which is added in 64 bits so that a range near 0xFFFFFFFF
// does not wrap.
bool Touches(const testsupport::DspImage& image, uint32_t address, uint32_t size) {
    const auto it = image.lower_bound(address);
    return it != image.end() && it->first < uint64_t{address} + size;
}

// Sections the loader must load, and sections it must leave alone at
// 0x90000000 and up.
CoffBuilder Firmware(CoffVersion version, CoffByteOrder order) {
    CoffBuilder builder(version, order);
    // Both records land inside .bss, which runs from 0x80000000 to 0x80005000; the second ends at
    // 0x8000414D. The image check therefore shows them written over .bss's zeros rather than
    // zeroed afterwards.
    builder.Cinit({{.address = 0x80000010, .data = Pattern(12, 1)}, {.address = 0x80004000, .data = Pattern(333, 2)}})
        .Section({.name = ".text", .address = 0x00000400, .data = Pattern(5000, 3), .flags = kText})
        .Section({.name = ".far_tables_data", .address = 0x80010000, .data = Pattern(40000, 4)})
        .Section({.name = ".bss", .address = 0x80000000, .size = 0x5000, .flags = kBss, .rawData = false})
        .Section({.name = ".empty", .address = 0x90000000, .data = {}})
        .Section({.name = ".dsect", .address = 0x90001000, .data = Pattern(64, 5), .flags = 0x01})
        .Section({.name = ".noload", .address = 0x90002000, .data = Pattern(64, 6), .flags = 0x02})
        .Section({.name = ".copy", .address = 0x90003000, .data = Pattern(64, 7), .flags = kCopy})
        .Section({.name = ".uninit", .address = 0x90004000, .size = 64, .flags = kBss, .rawData = false})
        .Section({.name = ".bss_far_area", .address = 0x90005000, .size = 64, .flags = kBss, .rawData = false})
        .Section({.name = ".cinit_more", .address = 0x90006000, .data = testsupport::CinitData({{0x90007000, {1, 2}}}),
                  .flags = kCopy});
    return builder;
}

class EveryFormatTest : public ::testing::TestWithParam<cardlib_test::CoffFormat> {};

TEST_P(EveryFormatTest, LoadsTheImageTheFileDescribes) {
    const auto [version, order] = GetParam();
    const CoffBuilder builder = Firmware(version, order);
    const auto run = RunLoader(builder.Build());
    ASSERT_TRUE(run.ok) << run.progress;
    // `.bss` has no raw data: had the loader read the file for it, it would
    // have copied the file's first bytes instead of zeros.
    EXPECT_EQ(run.sink.image(), builder.Image());
    // Eight 4 KiB ranges from 0x90000000 cover the seven sections left alone and, at 0x90007000,
    // the place where .cinit_more's record would land, so that section's records are not carried
    // out either.
    for (uint32_t section = 0; section < 8; ++section) {
        EXPECT_FALSE(Touches(run.sink.image(), 0x90000000 + section * 0x1000, 0x1000)) << section;
    }
    // The progress names the far section and says swapped for big-endian files and unswapped for
    // little-endian ones.
    EXPECT_NE(run.progress.find("Loading <.far_tables_data>"), std::string::npos) << run.progress;
    EXPECT_NE(run.progress.find(order == CoffByteOrder::Big ? " swapped format" : " unswapped format"),
              std::string::npos);
}

// Runs the test for every pair EveryCoffFormat yields, named by CoffFormatName.
INSTANTIATE_TEST_SUITE_P(Coff, EveryFormatTest, cardlib_test::EveryCoffFormat(), cardlib_test::CoffFormatName);

// Only .text gets a first-level Loading line. The .cinit section is counted among the 2 sections
// but is loaded through its records, under the Autoinitialization line.
TEST(CoffLoaderTest, PrintsItsProgress) {
    CoffBuilder builder(CoffVersion::Coff2, CoffByteOrder::Little);
    builder.Section({.name = ".text", .address = 0x400, .data = Pattern(0x20, 1), .flags = kText})
        .Cinit({{.address = 0x80000000, .data = {1, 2, 3, 4}}});
    const auto run = RunLoader(builder.Build());
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(run.progress,
              "coff_version:c2\n"
              "magic number:99\n"
              "f_flags:103\n"
              "\tRelocation information was stripped from the file\n"
              "\tThe file is executable (it contains no unresolved external references).\n"
              "\tThe target is a little-endian device.\n"
              "   2 sections, unswapped format, little-E data\n"
              "   No reloc\n"
              "   Loading <.text>,\taddr=0x400, size=0x020.\n"
              "   Autoinitialization from <.cinit>\n"
              "\tLoading <.cinit>,\taddr=0x80000000, size=0x0004.\n");
}

TEST(CoffLoaderTest, PrintsTheStringTableAndLongNamesOfASwappedFile) {
    CoffBuilder builder(CoffVersion::Coff1, CoffByteOrder::Big);
    // 0x0102|0x0004|0x0008 is 0x10E, printed as 10e. Without bit 0x0001, which is set in the 0x103
    // above, the relocation line is missing and the file reads as relocatable.
    builder.Flags(0x0102 | 0x0004 | 0x0008).Section({.name = ".long_section_name", .address = 0x10, .data = {9}});
    const auto run = RunLoader(builder.Build());
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(run.progress,
              "coff_version:c1\n"
              "magic number:99\n"
              "f_flags:10e\n"
              "\tThe file is executable (it contains no unresolved external references).\n"
              "\tLine numbers were stripped from the file.\n"
              "\tLocal symbols were stripped from the file.\n"
              "\tThe target is a little-endian device.\n"
              "   1 symbols.  String table size=19\n"
              "   1 sections, swapped format, little-E data\n"
              "   Relocatable file\n"
              "   Loading <.long_section_name>,\taddr=0x10, size=0x001.\n");
}

// COFF0 prints nothing of its header, and is read whichever id it carries.
TEST(CoffLoaderTest, TakesAByteReversedTargetIdAsSwappedCoff0) {
    CoffBuilder builder(CoffVersion::Coff0TargetId, CoffByteOrder::Big);
    builder.Section({.name = ".text", .address = 0x400, .data = {1, 2, 3}});
    const std::vector<uint8_t> file = builder.Build();
    ASSERT_EQ(file[0], 0x00);
    ASSERT_EQ(file[1], 0x99);  // reads 0x9900 in the file's first u16
    const auto run = RunLoader(file);
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(run.progress.find("coff_version"), std::string::npos);
    EXPECT_NE(run.progress.find("1 sections, swapped format"), std::string::npos);
}

struct RefusedFile {
    const char* name;
    CoffVersion version;
    CoffByteOrder order;
    // Written over the builder's defaults for these two fields.
    uint16_t flags;
    uint16_t targetId;
};

void PrintTo(const RefusedFile& file, std::ostream* out) { *out << file.name; }

class RefusedFileTest : public ::testing::TestWithParam<RefusedFile> {};

// Every refused file fails before any section is loaded: no write reaches the sink and no Loading
// line is printed.
TEST_P(RefusedFileTest, LoadsNothing) {
    const RefusedFile& param = GetParam();
    CoffBuilder builder(param.version, param.order);
    builder.Flags(param.flags).TargetId(param.targetId).Section({.name = ".text", .address = 0x400, .data = {1}});
    const auto run = RunLoader(builder.Build());
    EXPECT_FALSE(run.ok);
    EXPECT_TRUE(run.sink.writes().empty());
    EXPECT_EQ(run.progress.find("Loading"), std::string::npos);
}

constexpr uint16_t kFlags = CoffBuilder::kDefaultFlags;
const RefusedFile kRefusedFiles[] = {
    {"BigEndianTarget", CoffVersion::Coff2, CoffByteOrder::Little, 0x0202, 0x0099},
    {"SwappedCoff0ForABigEndianTarget", CoffVersion::Coff0TargetId, CoffByteOrder::Big, 0x0202, 0x0099},
    {"Coff1ForAnotherTarget", CoffVersion::Coff1, CoffByteOrder::Little, kFlags, 0x0098},
    {"SwappedCoff2ForAnotherTarget", CoffVersion::Coff2, CoffByteOrder::Big, kFlags, 0x9900},
};

INSTANTIATE_TEST_SUITE_P(Coff, RefusedFileTest, ::testing::ValuesIn(kRefusedFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CoffLoaderTest, RefusesAnUnknownVersion) {
    // The first u16 is overwritten little-endian, so 0x00C3 gives the bytes C3 00. 0xC200 is the
    // accepted c2 with its bytes reversed, and it is refused all the same.
    for (const uint16_t id : {0x00C3, 0x0000, 0xC200, 0x0098}) {
        std::vector<uint8_t> file =
            CoffBuilder(CoffVersion::Coff2, CoffByteOrder::Little).Section({.name = ".t", .data = {1}}).Build();
        file[0] = static_cast<uint8_t>(id);
        file[1] = static_cast<uint8_t>(id >> 8);
        EXPECT_FALSE(RunLoader(file).ok) << id;
    }
}

// Every header cut short fails the load; so does raw data, after the
// sections before it are in place.
TEST(CoffLoaderTest, RefusesAFileCutInsideAnyPart) {
    CoffBuilder builder(CoffVersion::Coff1, CoffByteOrder::Little);
    builder.Section({.name = ".text", .address = 0x400, .data = Pattern(100, 1)})
        .Section({.name = ".data_long_name", .address = 0x800, .data = Pattern(100, 2)});
    const std::vector<uint8_t> whole = builder.Build();
    ASSERT_TRUE(RunLoader(whole).ok);
    // The cuts fall at the start, one byte short of each header's end, inside the second section's
    // raw data, and one byte short of the file's end.
    const size_t cuts[] = {0,
                           builder.FileHeaderEnd() - 1,
                           builder.OptionalHeaderEnd() - 1,
                           builder.SectionHeadersEnd() - 1,
                           builder.SectionHeadersEnd() + 150,
                           whole.size() - 1};
    for (const size_t cut : cuts) {
        const auto run = RunLoader(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut)));
        EXPECT_FALSE(run.ok) << cut;
        // At SectionHeadersEnd+150, .text's 100 bytes lie whole before the cut and
        // .data_long_name's are cut after 50, so only the first write reaches the sink.
        if (cut == builder.SectionHeadersEnd() + 150) {
            EXPECT_EQ(run.sink.writes(), (std::vector<SinkWrite>{{0x400, 100}}));
        }
    }
    // COFF0's header is 20 bytes, but 22 are read whatever the version.
    CoffBuilder coff0(CoffVersion::Coff0, CoffByteOrder::Little);
    EXPECT_FALSE(RunLoader(coff0.OptionalHeader(false).Build()).ok);
}

TEST(CoffLoaderTest, ChecksSizesFromTheFileAgainstItsLength) {
    std::vector<uint8_t> file =
        CoffBuilder(CoffVersion::Coff2, CoffByteOrder::Little).Section({.name = ".t", .data = {1}}).Build();
    // Bytes 2 and 3 hold the section count. 0xFFFF headers cannot fit in the file, so the count is
    // checked against the file's length before it is used.
    file[2] = file[3] = 0xFF;  // 65535 sections
    EXPECT_FALSE(RunLoader(file).ok);

    CoffBuilder huge(CoffVersion::Coff2, CoffByteOrder::Little);
    // A string table size word near 4 GiB, far beyond the file's end, fails as well.
    huge.StringTableSizeWord(0xFFFFFFF0).Section({.name = ".long_section_name", .data = {1}});
    EXPECT_FALSE(RunLoader(huge.Build()).ok);
}

TEST(CoffLoaderTest, RefusesAStringTableOfFewerThanFourBytes) {
    // Sizes 0 and 3 both fall under four bytes and fail, while 4, the empty table below, loads.
    for (const uint32_t size : {0u, 3u}) {
        CoffBuilder builder(CoffVersion::Coff2, CoffByteOrder::Big);
        builder.StringTableSizeWord(size).Section({.name = ".text", .data = {1}});
        EXPECT_FALSE(RunLoader(builder.Build()).ok) << size;
    }
}

// Names serve only the progress lines: a long name that cannot be found
// loads under its offset.
TEST(CoffLoaderTest, LoadsAnUnresolvableLongNameUnderAPlaceholder) {
    CoffBuilder withoutTable(CoffVersion::Coff1, CoffByteOrder::Little);
    withoutTable.StringTable(false).Section({.name = ".a_long_name", .address = 0x400, .data = {1, 2}});
    CoffBuilder emptyTable(CoffVersion::Coff2, CoffByteOrder::Big);
    emptyTable.StringTableSizeWord(4).Section({.name = ".a_long_name", .address = 0x400, .data = {1, 2}});
    // Whether the table is missing or its size word is 4, offset 4 resolves to no name. The
    // progress then shows /4, and the data still loads at 0x400.
    for (CoffBuilder* builder : {&withoutTable, &emptyTable}) {
        const auto run = RunLoader(builder->Build());
        ASSERT_TRUE(run.ok);
        EXPECT_NE(run.progress.find("Loading </4>,\taddr=0x400"), std::string::npos) << run.progress;
        EXPECT_EQ(run.sink.image(), builder->Image());
    }
}

// Auto-initialisation runs after every section is in place, whatever the
// order of the section headers.
TEST(CoffLoaderTest, CarriesOutCinitRecordsAfterLoadingTheSections) {
    CoffBuilder builder(CoffVersion::Coff2, CoffByteOrder::Little);
    builder.Cinit({{.address = 0x500, .data = {0xAA, 0xBB}}})
        .Section({.name = ".text", .address = 0x400, .data = Pattern(0x200, 1)})
        .Cinit({{.address = 0x900, .data = {0xCC}}});
    const auto run = RunLoader(builder.Build());
    ASSERT_TRUE(run.ok);
    // .text is written first even though a .cinit header comes before it, then the records of both
    // .cinit sections in header order. .text covers 0x400 to 0x600, so the record written later at
    // 0x500 wins, and 0x500 holds 0xAA.
    EXPECT_EQ(run.sink.writes(), (std::vector<SinkWrite>{{0x400, 0x200}, {0x500, 2}, {0x900, 1}}));
    EXPECT_EQ(run.sink.image(), builder.Image());
    EXPECT_EQ(run.sink.image().at(0x500), 0xAA);
}

TEST(CoffLoaderTest, LeavesACinitSectionWithoutRawData) {
    CoffBuilder builder(CoffVersion::Coff2, CoffByteOrder::Little);
    builder.Section({.name = ".cinit", .size = 64, .flags = kCopy, .rawData = false})
        .Cinit({{.address = 0x900, .data = {0xCC}}});
    const auto run = RunLoader(builder.Build());
    ASSERT_TRUE(run.ok);
    // The .cinit section without raw data, 64 bytes long, yields no records; the only write is the
    // other section's record.
    EXPECT_EQ(run.sink.writes(), (std::vector<SinkWrite>{{0x900, 1}}));
}

TEST(CoffLoaderTest, StopsAtTheFirstFailedWrite) {
    CoffBuilder builder(CoffVersion::Coff2, CoffByteOrder::Little);
    builder.Section({.name = ".a", .address = 0x400, .data = Pattern(0x100, 1)})
        .Section({.name = ".b", .address = 0x800, .data = Pattern(0x100, 2)})
        .Section({.name = ".c", .address = 0xC00, .data = Pattern(0x100, 3)});
    // With 2 passed, the load fails at the second write. The sink holds only the first write, and
    // .c's Loading line never appears, so the loader does not go on.
    const auto run = RunLoader(builder.Build(), 2);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.sink.writes(), (std::vector<SinkWrite>{{0x400, 0x100}}));
    EXPECT_EQ(run.progress.find("Loading <.c>"), std::string::npos);
}

TEST(CoffLoaderTest, RefusesToWritePastTheAddressSpace) {
    const auto load = [](uint32_t address, uint32_t size) {
        CoffBuilder builder(CoffVersion::Coff2, CoffByteOrder::Little);
        builder.Section({.name = ".top", .address = address, .data = Pattern(size, 1)});
        return RunLoader(builder.Build()).ok;
    };
    // 0xFFFFFF00 plus 0x100 ends exactly at 2^32 and loads; one byte more runs past the end and
    // fails.
    EXPECT_TRUE(load(0xFFFFFF00, 0x100));
    EXPECT_FALSE(load(0xFFFFFF00, 0x101));
    EXPECT_FALSE(load(0xFFFFC000, 0x4001));  // the second block would pass it
}

}  // namespace
