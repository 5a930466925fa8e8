// `.cinit` records: where they lie against the loader's 16 KiB blocks and
// how a section may end.
#include "cardlib/cinit_records.h"
#include "cardlib/coff_format.h"
#include "platform/base/byte_order.h"
#include "tests/cardlib/loader_run.h"
#include "tests/support/coff_builder.h"

#include <gtest/gtest.h>

namespace {

using cardlib_test::RecordingSink;
using cardlib_test::RunLoader;
using cardlib_test::SinkWrite;
using testsupport::CinitRecordSpec;
using testsupport::DspImage;

constexpr size_t kBlock = 0x4000;

std::vector<uint8_t> Bytes(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i);
    return bytes;
}

void AddRecord(DspImage& image, const CinitRecordSpec& record) {
    for (size_t i = 0; i < record.data.size(); ++i) image[static_cast<uint32_t>(record.address + i)] = record.data[i];
}

DspImage ImageOf(const std::vector<CinitRecordSpec>& records) {
    DspImage image;
    for (const CinitRecordSpec& record : testsupport::CinitLayout(records)) AddRecord(image, record);
    return image;
}

struct CinitCase {
    std::string name;
    std::vector<uint8_t> section;  // the `.cinit` section's data
    bool ok;
    DspImage image;               // what the records leave
    std::vector<SinkWrite> writes;  // when not empty: the writes, in order
};

void PrintTo(const CinitCase& c, std::ostream* out) { *out << c.name; }

std::vector<CinitCase> Cases() {
    std::vector<CinitCase> cases;
    {
        // The first block's last 8 bytes hold a header; its data is all in
        // the next block.
        const std::vector<CinitRecordSpec> records{{0x1000, Bytes(100, 1), kBlock - 8}};
        cases.push_back({"HeaderInABlocksLastEightBytes", testsupport::CinitData(records), true, ImageOf(records),
                         {{testsupport::kCinitFillerAddress, kBlock - 16}, {0x1000, 100}}});
    }
    {
        // The data starts at 16008: 376 bytes in the first block, 624 in the next.
        const std::vector<CinitRecordSpec> records{{0x2000, Bytes(1000, 2), 16000}};
        cases.push_back({"DataSpanningBlocks", testsupport::CinitData(records), true, ImageOf(records),
                         {{testsupport::kCinitFillerAddress, 16000 - 8}, {0x2000, 376}, {0x2000 + 376, 624}}});
    }
    {
        // A zero size word ends the records of its block; the next block
        // starts afresh.
        const CinitRecordSpec before{0x3000, Bytes(8, 3)};
        const CinitRecordSpec ignored{0x3100, Bytes(8, 4)};
        const CinitRecordSpec nextBlock{0x3200, Bytes(8, 5), kBlock};
        std::vector<uint8_t> section = testsupport::CinitData({before, ignored, nextBlock});
        platform::WriteLe32(section.data() + 16, 0);  // the second record's size word
        DspImage image = ImageOf({before});
        AddRecord(image, nextBlock);
        cases.push_back({"ZeroSizeWordEndsItsBlock", section, true, image, {}});
    }
    for (size_t tail = 1; tail <= 7; ++tail) {
        const std::vector<CinitRecordSpec> records{{0x4000, Bytes(5, 6)}};
        std::vector<uint8_t> zero(tail, 0);
        cases.push_back({"ZeroTailOf" + std::to_string(tail), testsupport::CinitData(records, zero), true,
                         ImageOf(records), {}});
        std::vector<uint8_t> nonZero = zero;
        nonZero[0] = 1;
        cases.push_back({"NonZeroTailOf" + std::to_string(tail), testsupport::CinitData(records, nonZero), false,
                         ImageOf(records), {}});
    }
    {
        // The last block is 13 bytes long; the bytes after the record are
        // skipped by alignment, which steps past the section's end.
        const std::vector<CinitRecordSpec> records{{0x5000, Bytes(kBlock + 2, 7)}};
        std::vector<uint8_t> section = testsupport::CinitData(records, {});
        section.resize(kBlock + 13, 0xEE);
        cases.push_back({"LastBlockNotAMultipleOfEight", section, true, ImageOf(records), {}});
    }
    {
        std::vector<uint8_t> section = testsupport::CinitData({{0x6000, Bytes(100, 8)}}, {});
        section.resize(8 + 50);
        cases.push_back({"RecordRunningPastTheSection", section, false, {}, {}});
    }
    cases.push_back({"RecordPastTheAddressSpace", testsupport::CinitData({{0xFFFFFFF0, Bytes(32, 9)}}), false, {}, {}});
    cases.push_back({"RecordEndingAtTheAddressSpacesEnd", testsupport::CinitData({{0xFFFFFFF0, Bytes(16, 9)}}), true,
                     ImageOf({{0xFFFFFFF0, Bytes(16, 9)}}), {}});
    return cases;
}

class CinitCaseTest : public ::testing::TestWithParam<CinitCase> {};

TEST_P(CinitCaseTest, LeavesTheRecordsData) {
    const CinitCase& c = GetParam();
    testsupport::CoffBuilder builder(testsupport::CoffVersion::Coff2, testsupport::CoffByteOrder::Little);
    builder.Section({.name = ".cinit", .data = c.section, .flags = cardlib::coff::kSectionCopy});
    const auto run = RunLoader(builder.Build());
    EXPECT_EQ(run.ok, c.ok) << run.progress;
    EXPECT_EQ(run.sink.image(), c.image);
    if (!c.writes.empty()) {
        EXPECT_EQ(run.sink.writes(), c.writes);
    }
}

INSTANTIATE_TEST_SUITE_P(Cinit, CinitCaseTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

// Each `.cinit` section's records start afresh.
TEST(CinitSectionsTest, CarriesOutEverySectionsRecords) {
    testsupport::CoffBuilder builder(testsupport::CoffVersion::Coff1, testsupport::CoffByteOrder::Big);
    builder.Cinit({{0x100, Bytes(20, 1)}, {0x200, Bytes(3, 2)}}).Cinit({{0x300, Bytes(9, 3)}}, {0, 0, 0});
    const auto run = RunLoader(builder.Build());
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(run.sink.image(), builder.Image());
    EXPECT_EQ(run.sink.writes().size(), 3u);
}

// A header cut by a block's end is carried to the front of the next block
// and read there whole. Whole 16 KiB blocks never cut a header (both start
// on multiples of 8), so this is shown on short blocks.
TEST(CinitRecordsTest, ReadsAHeaderCutByABlocksEndInTheNextBlock) {
    const std::vector<uint8_t> section = testsupport::CinitData({{0x100, Bytes(4, 1)}, {0x200, Bytes(6, 2)}});
    RecordingSink sink;
    cardlib::CinitRecords records(sink, nullptr);
    // The second header starts at 16, 4 bytes before the first block's end.
    const auto first = records.coff_load_cinit_block(std::span(section).first(20), section.size() - 20);
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.used, 16u);
    const auto second = records.coff_load_cinit_block(std::span(section).subspan(16), 0);
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(sink.writes(), (std::vector<SinkWrite>{{0x100, 4}, {0x200, 6}}));
}

}  // namespace
