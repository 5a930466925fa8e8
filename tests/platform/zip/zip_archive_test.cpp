// ZipArchive: the listing (names in their encodings, sizes, attributes)
// and the extraction of one member, whole or failing when damaged.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/base/file_descriptor.h"
#include "platform/base/text_error.h"
#include "platform/zip/zip_archive.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_builder.h"

namespace {

using platform::FileDescriptor;
using platform::zip::ZipArchive;
using testsupport::ZipEntrySpec;

// Each test gets a fresh temporary folder. Inside it the archive is always "a.zip" and extracted
// output is always "out", so a second Write or extraction in the same test reuses the same file.
class ZipArchiveTest : public testing::Test {
protected:
    // The archive is read only through the returned descriptor, which has to stay alive as long as
    // the ZipArchive uses it.
    FileDescriptor Write(const std::string& bytes) {
        const auto path = temp_ / "a.zip";
        testsupport::WriteFileBytes(path, bytes);
        return FileDescriptor(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    }
    // The progress callback copies each reported count only when a vector is passed. If Extract
    // throws, the exception leaves before Close and reading back, and whatever was written stays
    // in "out".
    std::string ExtractToString(ZipArchive& archive, uint64_t index, std::vector<uint64_t>* progress = nullptr) {
        const auto path = temp_ / "out";
        FileDescriptor out(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        archive.Extract(index, out.Get(), [&](uint64_t written) {
            if (progress) progress->push_back(written);
        });
        out.Close();
        return testsupport::ReadFileBytes(path);
    }
    testsupport::TempDir temp_;
};

TEST_F(ZipArchiveTest, ListsNamesInTheirEncodingsWithSizesAndAttributes) {
    const std::string gbk = "\xD6\xD0\xCE\xC4.htm";  // "中文.htm" in GBK
    const FileDescriptor file = Write(testsupport::ZipBytes({
        {.name = "index.htm", .data = "<html></html>"},
        {.name = "课件/说明.txt", .data = "utf-8, marked", .utf8Flag = true},
        {.name = "课件/未标.txt", .data = "utf-8, unmarked", .utf8Flag = false},
        {.name = gbk, .data = std::string(1000, 'x'), .utf8Flag = false},
        {.name = "run.sh", .data = "#!", .store = true, .unixMode = 0100755},
    }));
    ZipArchive archive(file.Get());
    const auto& members = archive.Members();
    ASSERT_EQ(members.size(), 5u);
    EXPECT_EQ(members[0].name, "index.htm");
    EXPECT_EQ(members[0].size, 13u);
    EXPECT_EQ(members[1].name, "课件/说明.txt");
    EXPECT_TRUE(members[1].utf8Flag);
    EXPECT_EQ(members[2].name, "课件/未标.txt");
    EXPECT_FALSE(members[2].utf8Flag);
    // rawName keeps the stored bytes, while name is the decoded text. Member 2 shows that an
    // unmarked name is still read as UTF-8, and this one shows GBK is used when the bytes are not
    // valid UTF-8.
    EXPECT_EQ(members[3].rawName, gbk);
    EXPECT_FALSE(members[3].utf8Flag);
    EXPECT_EQ(members[3].name, "中文.htm");
    EXPECT_EQ(members[3].size, 1000u);
    // Proves this member was deflated: a run of 1000 equal bytes packs into fewer than 100. The
    // stored run.sh keeps exactly its 2 data bytes.
    EXPECT_LT(members[3].compressedSize, 100u);
    EXPECT_EQ(members[4].hostSystem, platform::zip::kHostUnix);
    // For a Unix host the file mode sits in the top 16 bits of the external attributes. Here that
    // is 0100755, a regular file with rwxr-xr-x.
    EXPECT_EQ(members[4].externalAttributes >> 16, 0100755u);
    EXPECT_EQ(members[4].compressedSize, 2u);
}

TEST_F(ZipArchiveTest, ExtractsWholeWithProgressPerBlock) {
    std::string big(600 * 1024, '\0');
    // Neighbouring bytes differ, so a block that was dropped, repeated or put out of order would
    // show up as a mismatch in the extracted copy.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 1000);
    const FileDescriptor file = Write(testsupport::ZipBytes({{.name = "big.bin", .data = big}, {.name = "e"}}));
    ZipArchive archive(file.Get());
    std::vector<uint64_t> progress;
    EXPECT_EQ(ExtractToString(archive, 0, &progress), big);
    ASSERT_FALSE(progress.empty());
    // The counts are running totals: they never go down, and the last one equals the full 614400
    // bytes.
    EXPECT_EQ(progress.back(), big.size());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // The member "e" has no data, so its extraction gives an empty file and no error.
    EXPECT_EQ(ExtractToString(archive, 1), "");
}

TEST_F(ZipArchiveTest, DamagedDataFailsTheMember) {
    const std::string data = "MARKER-" + std::string(100, 'd');
    std::string bytes = testsupport::ZipBytes({{.name = "a.txt", .data = data, .store = true}});
    // Because the member is stored, its bytes appear literally and "MARKER" can be found. Byte 3
    // is 'K' (0x4B); xor 0x20 gives 'k' (0x6B).
    bytes[bytes.find("MARKER") + 3] ^= 0x20;  // the CRC no longer matches
    const FileDescriptor file = Write(bytes);
    ZipArchive archive(file.Get());
    EXPECT_THROW(ExtractToString(archive, 0), platform::TextError);
}

TEST_F(ZipArchiveTest, MemberLargerThanItsStoredSizeStopsBeforeTheExcess) {
    std::string bytes = testsupport::ZipBytes({{.name = "a.bin", .data = std::string(100000, 'a'), .store = true}});
    // The uncompressed size in the local (offset 22) and central (offset
    // 24) headers says 10 bytes.
    platform::WriteLe32(reinterpret_cast<uint8_t*>(&bytes[bytes.find("PK\x03\x04") + 22]), 10);
    platform::WriteLe32(reinterpret_cast<uint8_t*>(&bytes[bytes.find("PK\x01\x02") + 24]), 10);
    const FileDescriptor file = Write(bytes);
    ZipArchive archive(file.Get());
    // The listed size comes from the patched header, not from the 100000 bytes that are really
    // stored.
    ASSERT_EQ(archive.Members()[0].size, 10u);
    EXPECT_THROW(ExtractToString(archive, 0), platform::TextError);
    // Whatever was written before the throw is no longer than the declared 10 bytes, so the excess
    // never reaches the output.
    EXPECT_LE(std::filesystem::file_size(temp_ / "out"), 10u);
}

TEST_F(ZipArchiveTest, WhatIsNoArchiveThrows) {
    // Plain text and a lone local-header signature both fail in the constructor, before any member
    // is listed.
    for (const std::string& bytes : {std::string("not a zip file at all"), std::string("PK\x03\x04", 4)}) {
        const FileDescriptor file = Write(bytes);
        EXPECT_THROW(ZipArchive archive(file.Get()), platform::TextError) << bytes;
    }
    const FileDescriptor empty = Write(testsupport::ZipBytes({}));
    // An archive with no entries is valid and simply lists nothing.
    EXPECT_TRUE(ZipArchive(empty.Get()).Members().empty());
}

}  // namespace
