// The firmware loader moving sections: relocation entries of every version
// and byte order, what each relocation type does to its field, fields
// across a block's end, the symbol table, and the files it refuses then.
#include "cardlib/coff_format.h"
#include "platform/base/byte_order.h"
#include "tests/cardlib/every_coff_format.h"
#include "tests/cardlib/loader_run.h"
#include "tests/support/coff_builder.h"
#include "tests/support/le_words.h"

#include <gtest/gtest.h>


namespace {

namespace coff = cardlib::coff;
using cardlib_test::RunLoader;
using cardlib_test::RunRelocated;
using cardlib_test::SinkWrite;
using testsupport::CoffBuilder;
using testsupport::CoffByteOrder;
using testsupport::CoffRelocationSpec;
using testsupport::CoffSymbolSpec;
using testsupport::CoffVersion;
using testsupport::DspImage;
using testsupport::Words;

// A multiple of 32, so that code keeps its fetch packets.
constexpr int32_t kAmount = 0x12340;
// Every file meant to move sets these flags. RelocationInformationStripped below builds without
// them, and a plain load of that file succeeds while RunRelocated refuses it.
constexpr uint16_t kFlags = 0x0102;  // executable, little-endian: relocation information kept

// Rebuilds a little-endian value by taking the last byte first and shifting, so the byte at
// address lands lowest: bytes 40 27 01 00 give 0x12740. A byte nothing wrote reads as 0xCD, so an
// unwritten field can never pass for a zero one.
uint64_t Read(const DspImage& image, uint32_t address, size_t bytes) {
    uint64_t value = 0;
    for (size_t i = bytes; i-- > 0;) {
        const auto it = image.find(static_cast<uint32_t>(address + i));
        value = (value << 8) | (it == image.end() ? 0xCD : it->second);
    }
    return value;
}

// Stores the word little-endian over whatever the expected image held at those four bytes.
void Put(DspImage& image, uint32_t address, uint32_t word) {
    for (uint32_t i = 0; i < 4; ++i) image[address + i] = static_cast<uint8_t>(word >> (8 * i));
}

// MVK-shaped and B-shaped words: the constant or displacement between
// other instruction bits.
uint32_t Mvk(uint32_t constant) { return 0xF8000028 | ((constant & 0xFFFF) << 7); }
// Both fields start at bit 7. The masks keep only the low 16 bits of a constant such as 0x0008 +
// kAmount, and wrap a negative displacement such as 0x10 - kAmount / 4 into 21 bits.
uint32_t Branch(uint32_t displacement) { return 0x00000010 | ((displacement & 0x1FFFFF) << 7); }

// Symbols of the firmware below, by index.
constexpr int32_t kMain = 2;   // in .text (index 0 is .text's with one aux entry)
constexpr int32_t kTable = 3;  // in .data
constexpr int32_t kAbs = 4;    // absolute
constexpr int32_t kAuto = 5;   // in .text, of a storage class relocation passes over
// With kSelf an entry moves by its section rather than by a symbol's, so 0x420 in .text becomes
// 0x420 + kAmount.
constexpr int32_t kSelf = -1;  // the section itself

// Symbols of the firmware below; _table needs a second section.
void AddSymbols(CoffBuilder& builder) {
    // The call order fixes the indices above: the aux entry after .text takes index 1, so adding
    // or reordering symbols shifts kMain, kTable, kAbs and kAuto. Section -1 makes _abs absolute,
    // and storage class 1 is the class relocation passes over.
    builder.Symbol({.name = ".text", .value = 0x400, .section = 1, .storageClass = 3, .auxEntries = 1})
        .Symbol({.name = "_main", .value = 0x400, .section = 1})
        .Symbol({.name = "_a_table_with_a_long_name", .value = 0x80010008, .section = 2})
        .Symbol({.name = "_abs", .value = 0x1234, .section = -1})
        .Symbol({.name = "_auto", .value = 0x404, .section = 1, .storageClass = 1});
}

// Code, data, `.bss` and `.cinit`, whose fields every kind of relocation
// moves (or leaves).
CoffBuilder RelocatableFirmware(CoffVersion version, CoffByteOrder order) {
    CoffBuilder builder(version, order);
    builder.Flags(kFlags);
    AddSymbols(builder);
    // Shorthand for one entry. extra is set only for Hi16, where it holds the low half of the full
    // address.
    const auto reloc = [](uint32_t address, int32_t symbol, uint16_t type, uint16_t extra = 0) {
        return CoffRelocationSpec{.address = address, .symbol = symbol, .type = type, .extra = extra};
    };
    // Field by field: Long and Lo16 of _table add kAmount. Hi16 joins 0x8001 with extra 0x0008
    // into 0x80010008 + 0x12340 = 0x80022348 and keeps 0x8002. Pcr21 to _main stays, and to _abs
    // it loses kAmount / 4 words. The _abs and _auto entries and the Absolute one leave their
    // words. Word at 0x41C and Byte at 0x41E turn 0x00100400 into 0x0400 + 0x2340 = 0x2740 and
    // 0x10 + 0x40 = 0x50, which gives 0x00502740.
    builder
        .Section({.name = ".text",
                  .address = 0x400,
                  .data = Words({0x80010008, Mvk(0x0008), Mvk(0x8001), Branch(0x10), Branch(0x10), 0x1234, 0x420,
                                 0x00100400, 0x400, 0xDEADBEEF}),
                  .flags = coff::kSectionText,
                  .relocations = {reloc(0x400, kTable, coff::kRelocLong),
                                  reloc(0x404, kTable, coff::kRelocC60Lo16),
                                  reloc(0x408, kTable, coff::kRelocC60Hi16, 0x0008),
                                  reloc(0x40C, kMain, coff::kRelocC60Pcr21),
                                  reloc(0x410, kAbs, coff::kRelocC60Pcr21),
                                  reloc(0x414, kAbs, coff::kRelocLong),
                                  reloc(0x418, kSelf, coff::kRelocLong),
                                  reloc(0x41C, kMain, coff::kRelocWord),
                                  reloc(0x41E, kMain, coff::kRelocByte),
                                  reloc(0x420, kAuto, coff::kRelocLong),
                                  reloc(0x424, kMain, coff::kRelocAbsolute)}})
        .Section({.name = ".data",
                  .address = 0x80010000,
                  .data = Words({0x400, 0, 0, 0}),
                  .relocations = {reloc(0x80010000, kMain, coff::kRelocLong)}})
        .Section({.name = ".bss", .address = 0x80020000, .size = 0x100, .flags = coff::kSectionBss, .rawData = false})
        // One record that sets _table to &_main: its address and its data
        // both move.
        .Section({.name = ".cinit",
                  .data = testsupport::CinitData({{.address = 0x80010008, .data = Words({0x400})}}),
                  .flags = coff::kSectionCopy,
                  .relocations = {reloc(4, kTable, coff::kRelocLong), reloc(8, kMain, coff::kRelocLong)}});
    // .bss has no raw data, so the builder's image gets nothing for it, and the .cinit record is
    // what writes _table.
    return builder;
}

// Starts from the builder's image for this move and overwrites only the words relocation changes,
// so a wrongly placed byte anywhere else also fails the comparison.
DspImage RelocatedImage(const CoffBuilder& builder) {
    DspImage image = builder.Image(kAmount);
    // 0x400 + 0x12340 = 0x12740, the address the progress text names.
    const uint32_t text = 0x400 + kAmount;
    // Listed in .text order, one per 4 bytes; the traces for each word are given where the section
    // is built.
    const uint32_t words[] = {0x80010008 + kAmount,
                              Mvk(0x0008 + kAmount),
                              Mvk(0x8002),
                              Branch(0x10),
                              Branch(0x10 - kAmount / 4),
                              0x1234,
                              0x420 + kAmount,
                              0x00502740,
                              0x400,
                              0xDEADBEEF};
    // Each expected word goes at its moved address text + 4 * i.
    for (uint32_t i = 0; i < std::size(words); ++i) Put(image, text + 4 * i, words[i]);
    const uint32_t data = 0x80010000 + kAmount;
    // The first .data word 0x400 is moved by _main.
    Put(image, data, 0x400 + kAmount);
    // The .cinit entries at offsets 4 and 8 move both the record's target (_table, 0x80010008
    // becomes data + 8) and its value (0x400 becomes 0x400 + kAmount).
    Put(image, data + 8, 0x400 + kAmount);  // the record
    return image;
}

class RelocatedFormatTest : public ::testing::TestWithParam<cardlib_test::CoffFormat> {};

TEST_P(RelocatedFormatTest, MovesEverySectionAndItsFields) {
    const auto [version, order] = GetParam();
    const CoffBuilder builder = RelocatableFirmware(version, order);
    // Loads the same file with a move of kAmount; run.progress is streamed on failure.
    const auto run = RunRelocated(builder.Build(), kAmount);
    ASSERT_TRUE(run.ok) << run.progress;
    // Compares whole images, so every untouched byte must match as well.
    EXPECT_EQ(run.sink.image(), RelocatedImage(builder));
    // size=0x028 is the ten words of .text.
    EXPECT_NE(run.progress.find("   Relocatable file\n   Loading <.text>,\taddr=0x12740, size=0x028."),
              std::string::npos)
        << run.progress;
}

// Without a move the same file loads as it lies, its symbols and entries
// unread, whatever they hold.
TEST_P(RelocatedFormatTest, LeavesTheFieldsWithoutAMove) {
    const auto [version, order] = GetParam();
    const CoffBuilder builder = RelocatableFirmware(version, order);
    // A move of 0 with symbols loaded: the table is read, but no field changes.
    const auto run = RunLoader(builder.Build(), 0, {.loadSymbols = true});
    ASSERT_TRUE(run.ok) << run.progress;
    DspImage image = builder.Image();
    // The record's word lands on top of the .data word at _table's address, which builder.Image()
    // does not show, so it is added here.
    Put(image, 0x80010008, 0x400);  // the record, unmoved
    EXPECT_EQ(run.sink.image(), image);
}

// Runs both tests once for each version and byte-order pair EveryCoffFormat yields.
INSTANTIATE_TEST_SUITE_P(Coff, RelocatedFormatTest, cardlib_test::EveryCoffFormat(), cardlib_test::CoffFormatName);

// One field of one type, moved through the loader.
struct RelocCase {
    const char* name;
    uint16_t type;
    uint64_t before;  // the 8 bytes at the field's address
    int32_t symbol;   // kMain (moves), kAbs or kSelf
    // Signed, so cases can move down. 0x42 is used because it is not a multiple of 4.
    int32_t amount;
    uint64_t after;  // when ok
    // When false, the load must fail before any block is written.
    bool ok = true;
    // Copied into the entry. Hi16 cases use it as the low half that may carry into the high one.
    uint16_t extra = 0;
};

// Lets gtest show the case name in its messages.
void PrintTo(const RelocCase& c, std::ostream* out) { *out << c.name; }

class RelocTypeTest : public ::testing::TestWithParam<RelocCase> {};

TEST_P(RelocTypeTest, MovesItsField) {
    const RelocCase& c = GetParam();
    CoffBuilder builder(CoffVersion::Coff2, CoffByteOrder::Little);
    // Eight bytes, so a PP field fits, and smaller fields are checked for leaving the bytes after
    // them alone.
    std::vector<uint8_t> data(8);
    // Little-endian to match the builder's byte order, so Read of the unmoved field returns
    // c.before.
    platform::WriteLe64(data.data(), c.before);
    builder.Flags(kFlags);
    AddSymbols(builder);
    builder.Section({.name = ".text",
                     .address = 0x400,
                     .data = data,
                     .relocations = {{.address = 0x400, .symbol = c.symbol, .type = c.type, .extra = c.extra}}})
        .Section({.name = ".data", .address = 0x800, .data = Words({0})});
    const auto run = RunRelocated(builder.Build(), c.amount);
    ASSERT_EQ(run.ok, c.ok) << run.progress;
    if (c.ok) {
        // Reads from the moved address, 0x400 + amount.
        EXPECT_EQ(Read(run.sink.image(), 0x400 + static_cast<uint32_t>(c.amount), 8), c.after);
    } else {
        EXPECT_TRUE(run.sink.writes().empty());
    }
    // The overflow message must appear exactly for failing PP cases; a refused entry of any other
    // type, or any successful run, must not print it.
    const bool overflow = !c.ok && c.type >= coff::kRelocPpFirst && c.type <= coff::kRelocPpLast;
    EXPECT_EQ(run.progress.find("PP 15-bit offset overflow at 00000400 in section .text") != std::string::npos,
              overflow)
        << run.progress;
}

// Set on every case whose field is 32 bits or less: these upper four bytes must come back
// unchanged.
constexpr uint64_t kHigh = 0xA5A5A5A5'00000000;  // bytes past a 32-bit container
// ByteWraps: 0xF0 + 0x40 = 0x130 keeps 0x30. Hi16 with low half 0xFFF0: 0x8001FFF0 + 0x12340 =
// 0x80032330, high half 0x8003. Moved down: 0x80010010 - 0x20 = 0x8000FFF0, high half 0x8000. The
// Pcr cases target _abs, so the displacement drops by 0x40 / 4 = 0x10 words, and 5 - 16 = -11
// wraps to 0x3F5, 0x75 and 0xFF5. PP: 0x7FBF + 0x40 = 0x7FFF fits, while 0x7FC0 + 0x40 and 0x20 -
// 0x40 fail.
const RelocCase kRelocCases[] = {
    {"AbsoluteIsLeft", coff::kRelocAbsolute, kHigh | 0xDEADBEEF, kMain, kAmount, kHigh | 0xDEADBEEF},
    {"ByteWrapsInItsByte", coff::kRelocByte, kHigh | 0x112233F0, kMain, kAmount, kHigh | 0x11223330},
    {"WordWrapsInItsHalf", coff::kRelocWord, kHigh | 0x1122FFF0, kMain, kAmount, kHigh | 0x11222330},
    {"LongBySymbol", coff::kRelocLong, kHigh | 0x80000000, kMain, kAmount, kHigh | 0x80012340},
    {"LongByTheSection", coff::kRelocLong, kHigh | 0x400, kSelf, kAmount, kHigh | 0x12740},
    {"LongOfAnAbsoluteSymbol", coff::kRelocLong, kHigh | 0x1234, kAbs, kAmount, kHigh | 0x1234},
    {"LongMovedDown", coff::kRelocLong, kHigh | 0x80000000, kMain, -0x40, kHigh | 0x7FFFFFC0},
    {"Lo16KeepsTheOtherBits", coff::kRelocC60Lo16, kHigh | Mvk(0xFFF0) | 0x43, kMain, kAmount,
     kHigh | Mvk(0x2330) | 0x43},
    {"S16", coff::kRelocC60S16, kHigh | Mvk(0x0010), kMain, kAmount, kHigh | Mvk(0x2350)},
    {"Hi16CarriesTheLowHalf", coff::kRelocC60Hi16, kHigh | Mvk(0x8001), kMain, kAmount, kHigh | Mvk(0x8003), true,
     0xFFF0},
    {"Hi16WithoutCarry", coff::kRelocC60Hi16, kHigh | Mvk(0x8001), kMain, kAmount, kHigh | Mvk(0x8002)},
    {"Hi16MovedDown", coff::kRelocC60Hi16, kHigh | Mvk(0x8001), kMain, -0x20, kHigh | Mvk(0x8000), true, 0x0010},
    {"Pcr21ToItsOwnSection", coff::kRelocC60Pcr21, kHigh | Branch(0x10), kMain, kAmount, kHigh | Branch(0x10)},
    {"Pcr21ToAnAbsoluteSymbol", coff::kRelocC60Pcr21, kHigh | Branch(0x10), kAbs, kAmount,
     kHigh | Branch(0x10 - kAmount / 4)},
    {"Pcr21NotInWords", coff::kRelocC60Pcr21, Branch(0x10), kAbs, 0x42, 0, false},
    {"Pcr10", coff::kRelocC60Pcr10, kHigh | 0x1 | (0x005 << 13) | (0x1F << 23), kAbs, 0x40,
     kHigh | 0x1 | (0x3F5 << 13) | (0x1F << 23)},
    {"Pcr7", coff::kRelocC60Pcr7, kHigh | 0xFF80FFFF | (0x05 << 16), kAbs, 0x40, kHigh | 0xFF80FFFF | (0x75 << 16)},
    {"Pcr12", coff::kRelocC60Pcr12, kHigh | 0xF000FFFF | (0x005 << 16), kAbs, 0x40,
     kHigh | 0xF000FFFF | (0xFF5 << 16)},
    // A PP offset is the low 15 bits of a 64-bit word.
    {"PpOffset", coff::kRelocPpFirst, 0xA5A5A5A5A5A58100, kMain, 0x40, 0xA5A5A5A5A5A58140},
    {"LastPpType", coff::kRelocPpLast, 0x0000000000000100, kMain, 0x40, 0x0000000000000140},
    {"PpOffsetAtItsLimit", coff::kRelocPpFirst, 0x7FBF, kMain, 0x40, 0x7FFF},
    {"PpOffsetOverflow", coff::kRelocPpFirst, 0x7FC0, kMain, 0x40, 0, false},
    {"PpOffsetBelowZero", coff::kRelocPpLast, 0x0020, kMain, -0x40, 0, false},
};

// Names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Coff, RelocTypeTest, ::testing::ValuesIn(kRelocCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A field that would cross a block's end ends the block at the multiple of
// 8 before it; the field is moved whole at the front of the next block,
// also inside a `.cinit` record.
TEST(CoffRelocationTest, MovesAFieldAcrossABlocksEnd) {
    constexpr uint32_t kBlock = cardlib::CoffLoader::kBlockSize;
    std::vector<uint8_t> text(kBlock + 16, 0x11);
    // The Long field occupies kBlock - 2 through kBlock + 1, so it crosses the first block's end.
    platform::WriteLe32(text.data() + kBlock - 2, 0x80000000);
    std::vector<uint8_t> record(32, 0x22);
    // Puts a second such field inside the .cinit record, across the same block end of its section.
    platform::WriteLe32(record.data() + 14, 0x80000000);  // at 0x3FFE in the section
    CoffBuilder builder(CoffVersion::Coff0, CoffByteOrder::Big);
    builder.Flags(kFlags);
    AddSymbols(builder);
    builder
        .Section({.name = ".text",
                  .address = 0x1000,
                  .data = text,
                  .relocations = {{.address = 0x1000 + kBlock - 2, .symbol = kMain, .type = coff::kRelocLong}}})
        .Section({.name = ".cinit",
                  .data = testsupport::CinitData({{.address = 0x2000, .data = record, .offset = kBlock - 24}}),
                  .flags = coff::kSectionCopy,
                  .relocations = {{.address = kBlock - 2, .symbol = kMain, .type = coff::kRelocLong}}});
    const auto run = RunRelocated(builder.Build(), kAmount);
    ASSERT_TRUE(run.ok) << run.progress;
    const uint32_t text0 = 0x1000 + kAmount;
    // .text splits at kBlock - 8, the multiple of 8 below the field, and the remaining 24 bytes
    // follow. The record's field sits at offset 14 of the record, so after the filler write the
    // record splits into 8 + 24.
    EXPECT_EQ(run.sink.writes(), (std::vector<SinkWrite>{{text0, kBlock - 8},
                                                         {text0 + kBlock - 8, 24},
                                                         {testsupport::kCinitFillerAddress, kBlock - 32},
                                                         {0x2000, 8},
                                                         {0x2008, 24}}));
    // From kBlock - 4 there are two 0x11 bytes, the moved field 0x80000000 + 0x12340, then two
    // more 0x11 bytes.
    EXPECT_EQ(Read(run.sink.image(), text0 + kBlock - 4, 8), 0x1111'80012340'1111);
    // The same layout inside the record: the field is at 0x200E.
    EXPECT_EQ(Read(run.sink.image(), 0x200C, 8), 0x2222'80012340'2222);
}

// The table of moving symbols grows past its first 128 entries, and each
// symbol is found in it: moving ones move their fields, absolute ones and
// those of a class relocation passes over do not.
TEST(CoffRelocationTest, FindsEverySymbolOfALargeTable) {
    CoffBuilder builder(CoffVersion::Coff2, CoffByteOrder::Big);
    builder.Flags(kFlags);
    std::vector<uint8_t> data;
    std::vector<CoffRelocationSpec> relocations;
    std::vector<uint32_t> expected;
    for (uint32_t i = 0; i < 400; ++i) {
        const bool passedOver = i % 11 == 0;  // a storage class relocation does not look at
        // i = 1 moves (0x1001 becomes 0x13341). i = 3 is absolute, and i = 0, 11 and 22 are passed
        // over; all three keep their words.
        const bool moves = i % 3 != 0 && !passedOver;
        // Taken before the symbol is added, because the aux entry on every fifth symbol makes the
        // index run ahead of i.
        const auto index = static_cast<int32_t>(builder.NextSymbolIndex());
        // Class 101 falls on moving and absolute symbols alike (i = 7, 21). A moving symbol of
        // class 101 still moves; only class 1 is passed over.
        builder.Symbol({.name = "_s" + std::to_string(i),
                        .section = static_cast<int16_t>(moves || passedOver ? 1 : -1),
                        .storageClass = static_cast<uint8_t>(passedOver ? 1 : i % 7 == 0 ? 101 : 2),
                        .auxEntries = static_cast<uint8_t>(i % 5 == 0 ? 1 : 0)});
        relocations.push_back({.address = 0x400 + 4 * i, .symbol = index, .type = coff::kRelocLong});
        expected.push_back(0x1000 + i + (moves ? kAmount : 0));
        data.resize(data.size() + 4);
        platform::WriteLe32(data.data() + 4 * i, 0x1000 + i);
    }
    builder.Section({.name = ".data", .address = 0x400, .data = data, .relocations = relocations});
    const auto run = RunRelocated(builder.Build(), kAmount);
    ASSERT_TRUE(run.ok) << run.progress;
    // ASSERT stops at the first wrong word and streams its index.
    for (uint32_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(Read(run.sink.image(), 0x400 + kAmount + 4 * i, 4), expected[i]) << i;
    }
}

// Files that load as they lie but not moved: relocation needs what they
// lack, or what they say does not hold.
struct RefusedMove {
    const char* name;
    // The captureless lambdas below convert to this pointer.
    std::vector<uint8_t> (*file)();
    size_t writesBefore = 0;  // of blocks before the failing one
};

void PrintTo(const RefusedMove& c, std::ostream* out) { *out << c.name; }

// One entry against a 16-byte .text at 0x400 to 0x40F; .data gives _table its section 2.
std::vector<uint8_t> WithEntry(CoffRelocationSpec relocation, CoffVersion version = CoffVersion::Coff2) {
    CoffBuilder builder(version, CoffByteOrder::Little);
    builder.Flags(kFlags);
    AddSymbols(builder);
    builder.Section({.name = ".text", .address = 0x400, .data = Words({1, 2, 3, 4}), .relocations = {relocation}})
        .Section({.name = ".data", .address = 0x800, .data = Words({0})});
    return builder.Build();
}

// The lone symbol takes index 0, which the only entry names.
std::vector<uint8_t> WithSymbol(CoffSymbolSpec symbol) {
    CoffBuilder builder(CoffVersion::Coff1, CoffByteOrder::Big);
    builder.Flags(kFlags).Symbol(std::move(symbol));
    builder.Section({.name = ".text",
                     .address = 0x400,
                     .data = Words({1}),
                     .relocations = {{.address = 0x400, .symbol = 0, .type = coff::kRelocLong}}});
    return builder.Build();
}

const RefusedMove kRefusedMoves[] = {
    {"RelocationInformationStripped",
     [] {
         CoffBuilder builder(CoffVersion::Coff2, CoffByteOrder::Little);
         return builder.Section({.name = ".text", .address = 0x400, .data = Words({1})}).Build();
     }},
    {"EntriesPastTheFilesEnd",
     [] {
         CoffBuilder builder(CoffVersion::Coff0, CoffByteOrder::Little);
         // relocationCount 0x8000 claims far more entries than the one written.
         builder.Flags(kFlags).Section({.name = ".text",
                                        .address = 0x400,
                                        .data = Words({1, 2}),
                                        .relocations = {{.address = 0x400, .type = coff::kRelocLong}},
                                        .relocationCount = 0x8000});
         return builder.Build();
     }},
    {"SymbolIndexPastTheTable", [] { return WithEntry({.address = 0x400, .symbol = 6, .type = coff::kRelocLong}); }},
    {"Coff0SymbolIndexPastTheTable",
     [] { return WithEntry({.address = 0x400, .symbol = 0xFFFE, .type = coff::kRelocLong}, CoffVersion::Coff0); }},
    {"AddressBeforeTheSection", [] { return WithEntry({.address = 0x3FC, .type = coff::kRelocLong}); }},
    {"AddressPastTheSection", [] { return WithEntry({.address = 0x410, .type = coff::kRelocAbsolute}); }},
    {"FieldPastTheSectionsEnd", [] { return WithEntry({.address = 0x40E, .type = coff::kRelocLong}); }},
    {"PpOffsetPastTheSectionsEnd", [] { return WithEntry({.address = 0x40C, .type = coff::kRelocPpFirst}); }},
    {"UnknownType", [] { return WithEntry({.address = 0x400, .type = 0x0050}); }},
    // The second entry is for bytes the first block has written.
    {"EntriesOutOfOrder",
     [] {
         CoffBuilder builder(CoffVersion::Coff2, CoffByteOrder::Little);
         // The entry at 0x4000 comes first, so the block holding 0x10 has been written by the time
         // the second entry is read; hence writesBefore is 1.
         builder.Flags(kFlags).Section({.name = ".text",
                                        .address = 0,
                                        .data = std::vector<uint8_t>(0x4010),
                                        .relocations = {{.address = 0x4000, .type = coff::kRelocLong},
                                                        {.address = 0x10, .type = coff::kRelocLong}}});
         return builder.Build();
     },
     1},
    {"SymbolOfASectionTheFileLacks", [] { return WithSymbol({.name = "_x", .section = 2}); }},
    {"AuxEntriesPastTheTable",
     [] {
         std::vector<uint8_t> file = WithSymbol({.name = "_x", .section = 1});
         // Offset 8 of the file header holds the symbol table's file offset.
         file[platform::ReadBe32(file.data() + 8) + 17] = 1;  // the only entry's auxiliary count
         return file;
     }},
    {"SymbolTablePastTheFilesEnd",
     [] {
         std::vector<uint8_t> file = WithSymbol({.name = "_x", .section = 1});
         // Dropping the file's last byte leaves the table short of its end.
         file.pop_back();
         return file;
     }},
};

class RefusedMoveTest : public ::testing::TestWithParam<RefusedMove> {};

TEST_P(RefusedMoveTest, FailsTheLoad) {
    const RefusedMove& c = GetParam();
    const std::vector<uint8_t> file = c.file();
    // Every file must still load unmoved, so the refusal comes from relocation alone.
    EXPECT_TRUE(RunLoader(file).ok);
    const auto run = RunRelocated(file, kAmount);
    EXPECT_FALSE(run.ok) << run.progress;
    // The number of blocks written before the refusal; only EntriesOutOfOrder has any.
    EXPECT_EQ(run.sink.writes().size(), c.writesBefore);
}

INSTANTIATE_TEST_SUITE_P(Coff, RefusedMoveTest, ::testing::ValuesIn(kRefusedMoves),
                         [](const auto& info) { return std::string(info.param.name); });

// Symbol loading alone reads and checks the table, and moves nothing.
TEST(CoffRelocationTest, ChecksTheSymbolTableWhenSymbolsAreLoaded) {
    std::vector<uint8_t> file = WithSymbol({.name = "_x", .section = 1});
    // Symbols alone make the loader read the whole table, with no move.
    EXPECT_TRUE(RunLoader(file, 0, {.loadSymbols = true}).ok);
    file.pop_back();
    // Without symbols or a move, the cut table is never read.
    EXPECT_TRUE(RunLoader(file).ok);
    // With symbols loaded, the same cut table fails the load.
    EXPECT_FALSE(RunLoader(file, 0, {.loadSymbols = true}).ok);
}

}  // namespace
