// The table of moving symbols: how it grows and what it finds.
#include "cardlib/coff_symbols.h"
#include "cardlib/memory_file_reader.h"
#include "tests/support/coff_builder.h"

#include <gtest/gtest.h>

namespace {

using testsupport::CoffBuilder;

struct GrowthCase {
    uint32_t symbols;
    uint32_t movingEvery;  // every nth symbol is in the moving section, the others absolute
    size_t capacity;
};

class RelocSymbolTableTest : public ::testing::TestWithParam<GrowthCase> {};

// Room for the smaller of the symbol count and 128 at first, 128 more
// whenever it is full.
TEST_P(RelocSymbolTableTest, GrowsBy128AndFindsEverySymbol) {
    const GrowthCase& c = GetParam();
    CoffBuilder builder(testsupport::CoffVersion::Coff2, testsupport::CoffByteOrder::Little);
    builder.Flags(0x0102).Section({.name = ".text", .address = 0x400, .data = {1}});
    for (uint32_t i = 0; i < c.symbols; ++i) {
        builder.Symbol({.name = "_s", .section = static_cast<int16_t>(i % c.movingEvery == 0 ? 1 : -1)});
    }
    const std::vector<uint8_t> file = builder.Build();
    cardlib::MemoryFileReader reader(file);
    cardlib::CoffHeaders headers;
    ASSERT_TRUE(headers.coff_read_headers(reader, -0x100, nullptr));
    cardlib::CoffSymbols symbols(nullptr);
    ASSERT_TRUE(symbols.coff_read_symbols(reader, headers, false));
    EXPECT_EQ(symbols.size(), (c.symbols + c.movingEvery - 1) / c.movingEvery);
    EXPECT_EQ(symbols.capacity(), c.capacity);
    for (uint32_t i = 0; i < c.symbols; ++i) {
        ASSERT_EQ(symbols.coff_find_reloc_symbol(i), i % c.movingEvery == 0 ? -0x100 : 0) << i;
    }
    EXPECT_EQ(symbols.coff_find_reloc_symbol(c.symbols), 0);
}

INSTANTIATE_TEST_SUITE_P(Coff, RelocSymbolTableTest,
                         ::testing::Values(GrowthCase{50, 1, 50}, GrowthCase{128, 1, 128}, GrowthCase{129, 1, 256},
                                           GrowthCase{300, 1, 384}, GrowthCase{300, 3, 128},
                                           GrowthCase{1000, 2, 512}));

}  // namespace
