/*
 * Drives one stream from CreateStreamOnMemory through a single sequence, each step starting at the
 * position the last one left: short reads at the end, a write past the end, relative and bad
 * seeks, shrinking, null buffers and a write far out that must be refused.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/memory_stream.h"

namespace {

using namespace platform::com;

TEST(MemoryStreamTest, ReadsWritesAndSeeks) {
    const uint8_t initial[] = {1, 2, 3, 4};
    IStream* raw = nullptr;
    ASSERT_EQ(CreateStreamOnMemory(initial, &raw), S_OK);
    const ComPtr<IStream> stream = ComPtr<IStream>::Attach(raw);
    uint8_t buffer[8] = {};
    uint32_t done = 0;
    ASSERT_EQ(stream->Read(buffer, 3, &done), S_OK);
    EXPECT_EQ(done, 3u);
    EXPECT_EQ(buffer[2], 3);
    // Past the end: fewer bytes, still S_OK.
    ASSERT_EQ(stream->Read(buffer, 8, &done), S_OK);
    EXPECT_EQ(done, 1u);
    ASSERT_EQ(stream->Read(buffer, 8, &done), S_OK);
    EXPECT_EQ(done, 0u);

    // Writing past the end fills the gap with zeros.
    uint64_t position = 0;
    // Four bytes plus 2 from the end gives 6, past the data.
    ASSERT_EQ(stream->Seek(2, STREAM_SEEK_END, &position), S_OK);
    EXPECT_EQ(position, 6u);
    const uint8_t tail[] = {9, 9};
    ASSERT_EQ(stream->Write(tail, 2, &done), S_OK);
    // Bytes 4 and 5 were never written and read back as zero.
    EXPECT_EQ(MemoryStreamBytes(stream.Get()), (std::vector<uint8_t>{1, 2, 3, 4, 0, 0, 9, 9}));
    STATSTG stat;
    ASSERT_EQ(stream->Stat(&stat, 0), S_OK);
    EXPECT_EQ(stat.cbSize, 8u);

    // 8 - 3 = 5; another -6 would land before the start.
    ASSERT_EQ(stream->Seek(-3, STREAM_SEEK_CUR, &position), S_OK);
    EXPECT_EQ(position, 5u);
    EXPECT_EQ(stream->Seek(-6, STREAM_SEEK_CUR, &position), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(stream->Seek(INT64_MAX, STREAM_SEEK_END, nullptr), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(stream->Seek(0, 3, nullptr), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(stream->Seek(1, STREAM_SEEK_SET, nullptr), S_OK);
    // Position 1 in a 2-byte stream leaves one byte to read.
    ASSERT_EQ(stream->SetSize(2), S_OK);
    ASSERT_EQ(stream->Read(buffer, 8, &done), S_OK);
    EXPECT_EQ(done, 1u);
    EXPECT_EQ(stream->Read(nullptr, 1, &done), STG_E_INVALIDPOINTER);
    EXPECT_EQ(stream->Write(nullptr, 1, &done), STG_E_INVALIDPOINTER);
    // A hostile position cannot make it allocate without bound.
    ASSERT_EQ(stream->Seek(int64_t{1} << 40, STREAM_SEEK_SET, nullptr), S_OK);
    // The seek to 2^40 just before succeeded; only this write there is refused.
    EXPECT_EQ(stream->Write(tail, 1, &done), STG_E_MEDIUMFULL);
    EXPECT_EQ(CreateStreamOnMemory({}, nullptr), E_POINTER);

    ComPtr<IUnknown> unknown;
    EXPECT_EQ(stream.As(IID_ISequentialStream, unknown), S_OK);
}

}  // namespace
