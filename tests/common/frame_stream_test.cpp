/*
 * Tests the frame stream: the Append helpers that write server messages, the mapping between
 * client commands and bytes, and ProtocolReader, which pulls bytes from a StreamSource and returns
 * one message per Next call. ScriptedSource delivers a fixed byte string in chosen receive sizes,
 * so the same stream is checked whole, in fixed chunks, cut at every byte, and ended by a close or
 * a receive error at chosen points. A replaced global operator new records the largest single
 * allocation, which lets tests check that size fields read from the wire do not become large
 * allocations before the bytes arrive.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "common/client_command.h"
#include "common/protocol_reader.h"
#include "common/server_message.h"

// The largest single allocation since the last reset: shows that sizes from
// the wire never become allocations by themselves. (gcc takes the standard
// malloc-based replacement for a mismatch.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
// Largest size passed to operator new since a test last set it to 0; tests reset it just before
// the Next call they measure.
std::atomic<size_t> g_largestAllocation{0};
}

void* operator new(size_t size) {
    size_t seen = g_largestAllocation.load();
    // Raises the maximum without a lock: when compare_exchange_weak fails it reloads seen, and the
    // loop ends once size is no longer larger or the store succeeds.
    while (size > seen && !g_largestAllocation.compare_exchange_weak(seen, size)) {
    }
    // malloc(0) may return null, which would be mistaken for failure, so zero-byte requests take
    // one byte.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// Frees what the malloc-based new returned; the sized form ignores the size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

using common::FrameMessage;
using common::ProtocolReader;
using common::ServerMessage;
using common::tagINDEX;
namespace fs = common::frame_stream;

// Hands out `bytes` in receives of the given sizes (cycled), then ends the
// stream, or fails when `failAtEnd` is set.
class ScriptedSource : public common::StreamSource {
public:
    ScriptedSource(std::vector<uint8_t> bytes, std::vector<size_t> chunks, bool failAtEnd = false)
        : bytes_(std::move(bytes)), chunks_(std::move(chunks)), failAtEnd_(failAtEnd) {}
    // Each call hands out the smallest of the caller's size, the bytes left, and the next chunk
    // size in turn; with no chunks, only the first two limit it. For example, chunks {1, 5} with
    // 12 bytes left give 1, 5, 1, 5.
    ptrdiff_t Receive(uint8_t* buffer, size_t size) override {
        ++receives_;
        // After everything has been delivered, 0 reports a close and -1 a receive error; receives_
        // still counts these calls.
        if (pos_ == bytes_.size()) return failAtEnd_ ? -1 : 0;
        size_t n = std::min({size, bytes_.size() - pos_, chunks_.empty() ? size : chunks_[next_++ % chunks_.size()]});
        std::copy_n(bytes_.begin() + static_cast<ptrdiff_t>(pos_), n, buffer);
        pos_ += n;
        return static_cast<ptrdiff_t>(n);
    }
    size_t receives() const { return receives_; }

private:
    std::vector<uint8_t> bytes_;
    std::vector<size_t> chunks_;
    bool failAtEnd_;
    size_t pos_ = 0;
    size_t next_ = 0;
    size_t receives_ = 0;
};

// Byte i is seed + 7 * i modulo 256, so a shifted or dropped byte changes the comparison.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}

// A rectangle-type index record with the given time and area; its other fields are left as
// tagINDEX constructs them.
tagINDEX ScreenRecord(uint32_t time, common::Rect rect) {
    tagINDEX record;
    record.type = common::index_record::kTypeRectangle;
    record.time = time;
    record.rect = rect;
    return record;
}

TEST(FrameStream, ExampleScreenFrameByteForByte) {
    const std::vector<uint8_t> jpeg = Pattern(1000, 3);
    std::vector<uint8_t> wire;
    fs::AppendScreenFrame(wire, ScreenRecord(1234, {0, 0, 100, 50}), jpeg);
    // The 33-byte header is compared with a fixed table and followed by the 1000 payload bytes,
    // giving 1033. Reading it back must give the same record, with record.data pointing into the
    // message's own payload, and then Closed once the bytes run out.
    ASSERT_EQ(wire.size(), 1033u);
    const std::vector<uint8_t> head = {0x02, 0x01, 0x00, 0x00, 0x00, 0xD2, 0x04, 0x00, 0x00, 0xE8, 0x03,
                                       0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x64,
                                       0x00, 0x00, 0x00, 0x32, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(wire.begin(), wire.begin() + 33), head);
    EXPECT_TRUE(std::equal(jpeg.begin(), jpeg.end(), wire.begin() + 33));

    ScriptedSource source(wire, {});
    ProtocolReader reader(source);
    FrameMessage message;
    ASSERT_EQ(reader.Next(message), ProtocolReader::Status::Message);
    EXPECT_EQ(message.type, ServerMessage::ScreenFrame);
    EXPECT_EQ(message.record.type, 1);
    EXPECT_EQ(message.record.flags, 0);
    EXPECT_EQ(message.record.time, 1234u);
    EXPECT_EQ(message.record.size, 1000u);
    EXPECT_EQ(message.record.rect, (common::Rect{0, 0, 100, 50}));
    EXPECT_EQ(message.record.offset, 0u);
    EXPECT_EQ(message.record.data, message.payload.data());
    EXPECT_TRUE(std::equal(jpeg.begin(), jpeg.end(), message.payload.begin(), message.payload.end()));
    EXPECT_EQ(reader.Next(message), ProtocolReader::Status::Closed);
}

TEST(FrameStream, CameraAndAudioLayouts) {
    // The three messages are compared as a single buffer, so any change in field order, field
    // width or byte order fails.
    std::vector<uint8_t> wire;
    fs::AppendCameraFrame(wire, {-1, 2, 640, 480}, std::vector<uint8_t>{0xAA, 0xBB});
    fs::AppendAudioBlock(wire, std::vector<uint8_t>{0x11, 0x22, 0x33});
    fs::AppendBare(wire, ServerMessage::EndOfStream);
    const std::vector<uint8_t> expected = {0x09, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 0x80, 0x02, 0x00,
                                           0x00, 0xE0, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0xAA, 0xBB, 0x0A,
                                           0x03, 0x00, 0x00, 0x00, 0x11, 0x22, 0x33, 0x03};
    EXPECT_EQ(wire, expected);
}

TEST(FrameStream, ClientCommandBytes) {
    EXPECT_EQ(common::ToByte(common::ClientCommand::Register), 0x01);
    EXPECT_EQ(common::ToByte(common::ClientCommand::Stop), 0x03);
    EXPECT_EQ(common::ToByte(common::ClientCommand::PauseToggle), 0x04);
    EXPECT_EQ(common::ToByte(common::ClientCommand::Start), 0x05);
    EXPECT_EQ(common::ToByte(common::ClientCommand::KeepAlive), 0x08);
    // Counts the byte values that map to a command and checks that each one maps back to the same
    // byte.
    int known = 0;
    for (int byte = 0; byte < 256; ++byte) {
        if (const auto command = common::ToClientCommand(static_cast<uint8_t>(byte))) {
            EXPECT_EQ(common::ToByte(*command), byte);
            ++known;
        }
    }
    EXPECT_EQ(known, 5);  // everything else is ignored
}

// The sequence every split is tested with, and what a reader must make of it.
std::vector<uint8_t> MixedStream() {
    std::vector<uint8_t> wire;
    // Ack, KeepAliveAnswer and the unknown 0x42 byte are read past without being returned, as
    // ExpectMixedMessages shows. Ack is the single byte 0, and the first screen frame fills bytes
    // 1 to 38 (a 33-byte header and 5 payload bytes).
    fs::AppendBare(wire, ServerMessage::Ack);
    fs::AppendScreenFrame(wire, ScreenRecord(0, {0, 0, 8, 8}), Pattern(5, 1));
    fs::AppendBare(wire, ServerMessage::KeepAliveAnswer);
    wire.push_back(0x42);  // unknown type byte
    fs::AppendCameraFrame(wire, {1, 2, 3, 4}, Pattern(3, 9));
    fs::AppendAudioBlock(wire, Pattern(4, 5));
    // A screen frame with an empty payload must still come out as a message.
    fs::AppendScreenFrame(wire, ScreenRecord(40, {8, 8, 16, 9}), {});
    fs::AppendScreenFrame(wire, ScreenRecord(80, {0, 0, 1, 1}), Pattern(600, 2));
    fs::AppendBare(wire, ServerMessage::EndOfStream);
    return wire;
}

// Each Next is ASSERTed, so a wrong status stops the check before fields of an unfilled message
// are read.
void ExpectMixedMessages(common::StreamSource& source) {
    ProtocolReader reader(source);
    FrameMessage m;
    ASSERT_EQ(reader.Next(m), ProtocolReader::Status::Message);
    EXPECT_EQ(m.type, ServerMessage::ScreenFrame);
    EXPECT_EQ(std::vector<uint8_t>(m.payload.begin(), m.payload.end()), Pattern(5, 1));
    ASSERT_EQ(reader.Next(m), ProtocolReader::Status::Message);
    EXPECT_EQ(m.type, ServerMessage::CameraFrame);
    EXPECT_EQ(m.rect, (common::Rect{1, 2, 3, 4}));
    EXPECT_EQ(std::vector<uint8_t>(m.payload.begin(), m.payload.end()), Pattern(3, 9));
    ASSERT_EQ(reader.Next(m), ProtocolReader::Status::Message);
    EXPECT_EQ(m.type, ServerMessage::AudioBlock);
    EXPECT_EQ(std::vector<uint8_t>(m.payload.begin(), m.payload.end()), Pattern(4, 5));
    ASSERT_EQ(reader.Next(m), ProtocolReader::Status::Message);
    EXPECT_EQ(m.type, ServerMessage::ScreenFrame);
    EXPECT_EQ(m.record.time, 40u);
    EXPECT_TRUE(m.payload.empty());
    ASSERT_EQ(reader.Next(m), ProtocolReader::Status::Message);
    EXPECT_EQ(m.record.time, 80u);
    EXPECT_EQ(std::vector<uint8_t>(m.payload.begin(), m.payload.end()), Pattern(600, 2));
    ASSERT_EQ(reader.Next(m), ProtocolReader::Status::Message);
    EXPECT_EQ(m.type, ServerMessage::EndOfStream);
}

struct SplitCase {
    std::string name;
    std::vector<size_t> chunks;
};

// Makes gtest print the case name instead of a byte dump.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class FrameStreamSplits : public testing::TestWithParam<SplitCase> {};

TEST_P(FrameStreamSplits, SameMessagesHoweverSplit) {
    ScriptedSource source(MixedStream(), GetParam().chunks);
    ExpectMixedMessages(source);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameStreamSplits,
                         testing::Values(SplitCase{"Whole", {}}, SplitCase{"OneByte", {1}}, SplitCase{"TwoBytes", {2}},
                                         SplitCase{"Seven", {7}}, SplitCase{"RecordSized", {32}},
                                         SplitCase{"HeaderSized", {33}}, SplitCase{"Ragged", {1, 5, 2, 31, 3, 64}},
                                         SplitCase{"TcpSegment", {1460}}),
                         [](const testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

TEST(FrameStream, EverySingleSplitPoint) {
    const std::vector<uint8_t> wire = MixedStream();
    for (size_t cut = 1; cut < wire.size(); ++cut) {
        SCOPED_TRACE("split at " + std::to_string(cut));
        // Chunk sizes {cut, size} make the first receive end at cut and let the second take the
        // rest, so every byte boundary, inside headers and payloads alike, is tried once.
        ScriptedSource source(wire, {cut, wire.size()});
        ExpectMixedMessages(source);
    }
}

// 200000 payload bytes arriving 1460 at a time must be joined into one payload before Next
// returns.
TEST(FrameStream, LargeFrameInTcpSegmentsReadWholeFirst) {
    std::vector<uint8_t> wire;
    const std::vector<uint8_t> jpeg = Pattern(200000, 4);
    fs::AppendScreenFrame(wire, ScreenRecord(7, {0, 0, 640, 480}), jpeg);
    fs::AppendBare(wire, ServerMessage::EndOfStream);
    ScriptedSource source(wire, {1460});
    ProtocolReader reader(source);
    FrameMessage m;
    ASSERT_EQ(reader.Next(m), ProtocolReader::Status::Message);
    EXPECT_TRUE(std::equal(jpeg.begin(), jpeg.end(), m.payload.begin(), m.payload.end()));
    ASSERT_EQ(reader.Next(m), ProtocolReader::Status::Message);
    EXPECT_EQ(m.type, ServerMessage::EndOfStream);
}

struct EndCase {
    std::string name;
    size_t keep;  // bytes of the mixed stream delivered before the end
    bool fail;    // the end is a receive error, not a close
    ProtocolReader::Status status;
    int messagesBefore;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class FrameStreamEnds : public testing::TestWithParam<EndCase> {};

// The source returns 3 bytes at a time and then ends. Messages delivered in full before the end
// still come out, and a partly delivered one does not; only a receive error sets LastLoss.
TEST_P(FrameStreamEnds, ClosedOrLostWhereverItEnds) {
    std::vector<uint8_t> wire = MixedStream();
    wire.resize(GetParam().keep);
    ScriptedSource source(wire, {3}, GetParam().fail);
    ProtocolReader reader(source);
    FrameMessage m;
    int messages = 0;
    ProtocolReader::Status status;
    while ((status = reader.Next(m)) == ProtocolReader::Status::Message) ++messages;
    EXPECT_EQ(status, GetParam().status);
    EXPECT_EQ(messages, GetParam().messagesBefore);
    EXPECT_EQ(reader.LastLoss(), GetParam().fail ? ProtocolReader::Loss::ReceiveError : ProtocolReader::Loss::None);
}

using S = ProtocolReader::Status;
// Offsets follow MixedStream: 10 ends inside the first screen frame's header, 36 inside its
// payload (bytes 34 to 38), and 39 right after it.
INSTANTIATE_TEST_SUITE_P(Cases, FrameStreamEnds,
                         testing::Values(EndCase{"EmptyStream", 0, false, S::Closed, 0},
                                         EndCase{"AfterSkippedByte", 1, false, S::Closed, 0},
                                         EndCase{"InsideRecord", 10, false, S::Closed, 0},
                                         EndCase{"InsidePayload", 36, false, S::Closed, 0},
                                         EndCase{"BetweenMessages", 39, false, S::Closed, 1},
                                         EndCase{"InsideCameraSize", 58, false, S::Closed, 1},
                                         EndCase{"ErrorBetweenMessages", 39, true, S::Lost, 1},
                                         EndCase{"ErrorInsidePayload", 36, true, S::Lost, 0}),
                         [](const testing::TestParamInfo<EndCase>& info) { return info.param.name; });

struct OversizeCase {
    std::string name;
    std::vector<uint8_t> header;
    ProtocolReader::Loss loss;
};

void PrintTo(const OversizeCase& c, std::ostream* os) { *os << c.name; }

// A screen-frame header with no payload, whose size field at bytes 9 to 12 is overwritten
// little-endian with size.
std::vector<uint8_t> ScreenHeader(uint32_t size) {
    tagINDEX record = ScreenRecord(0, {0, 0, 1, 1});
    std::vector<uint8_t> wire;
    fs::AppendScreenFrame(wire, record, {});
    wire[9] = static_cast<uint8_t>(size);
    wire[10] = static_cast<uint8_t>(size >> 8);
    wire[11] = static_cast<uint8_t>(size >> 16);
    wire[12] = static_cast<uint8_t>(size >> 24);
    return wire;
}

// A zeroed header of length bytes with the type byte first and size written little-endian at
// sizeOffset; the camera cases use 17 within 21 bytes, the audio case 1 within 5.
std::vector<uint8_t> SizedHeader(uint8_t type, size_t sizeOffset, size_t length, uint32_t size) {
    std::vector<uint8_t> wire(length, 0);
    wire[0] = type;
    wire[sizeOffset] = static_cast<uint8_t>(size);
    wire[sizeOffset + 1] = static_cast<uint8_t>(size >> 8);
    wire[sizeOffset + 2] = static_cast<uint8_t>(size >> 16);
    wire[sizeOffset + 3] = static_cast<uint8_t>(size >> 24);
    return wire;
}

class FrameStreamOversize : public testing::TestWithParam<OversizeCase> {};

TEST_P(FrameStreamOversize, FailsWithoutAllocating) {
    ScriptedSource source(GetParam().header, {}, false);
    ProtocolReader reader(source);
    FrameMessage m;
    g_largestAllocation = 0;
    // Only the header arrives, so an oversized size field must make Next return Lost with the
    // matching Loss, while every allocation stays under 4096 bytes and no buffer is sized from the
    // field.
    EXPECT_EQ(reader.Next(m), ProtocolReader::Status::Lost);
    EXPECT_EQ(reader.LastLoss(), GetParam().loss);
    EXPECT_LT(g_largestAllocation.load(), 4096u);
}

using L = ProtocolReader::Loss;
// 64u << 20 is 64 MiB. One byte past it is already refused, and the all-ones size is refused the
// same way.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameStreamOversize,
    testing::Values(OversizeCase{"ScreenJustOver64MiB", ScreenHeader((64u << 20) + 1), L::ScreenTooLarge},
                    OversizeCase{"ScreenAllOnes", ScreenHeader(0xFFFFFFFFu), L::ScreenTooLarge},
                    OversizeCase{"CameraJustOver64MiB", SizedHeader(0x09, 17, 21, (64u << 20) + 1), L::CameraTooLarge},
                    OversizeCase{"CameraAllOnes", SizedHeader(0x09, 17, 21, 0xFFFFFFFFu), L::CameraTooLarge},
                    OversizeCase{"AudioJustOver64MiB", SizedHeader(0x0A, 1, 5, (64u << 20) + 1), L::AudioTooLarge}),
    [](const testing::TestParamInfo<OversizeCase>& info) { return info.param.name; });

// 6220800 = 1920 * 1080 * 3 camera bytes and an 88200-byte audio block are read in full with the
// default limits; one byte more of each is skipped in the test below.
TEST(FrameStream, SizesAtTheBoundsAreRead) {
    std::vector<uint8_t> wire;
    fs::AppendCameraFrame(wire, {0, 0, 1920, 1080}, std::vector<uint8_t>(6220800, 1));
    fs::AppendAudioBlock(wire, std::vector<uint8_t>(88200, 2));
    ScriptedSource source(wire, {65536});
    ProtocolReader reader(source);
    FrameMessage m;
    ASSERT_EQ(reader.Next(m), ProtocolReader::Status::Message);
    EXPECT_EQ(m.payload.size(), 6220800u);
    ASSERT_EQ(reader.Next(m), ProtocolReader::Status::Message);
    EXPECT_EQ(m.payload.size(), 88200u);
}

TEST(FrameStream, AnnouncedSizeAloneAllocatesLittle) {
    // 60 MiB announced (within the bound), 10 bytes sent, then the end.
    std::vector<uint8_t> wire = ScreenHeader(60u << 20);
    wire.resize(wire.size() + 10, 0x55);
    ScriptedSource source(wire, {});
    ProtocolReader reader(source);
    FrameMessage m;
    g_largestAllocation = 0;
    EXPECT_EQ(reader.Next(m), ProtocolReader::Status::Closed);
    EXPECT_LE(g_largestAllocation.load(), 256u * 1024u);
}

// A message above its limit but within the hard cap is read past, with
// little memory, and the stream goes on with the next message.
TEST(FrameStream, MessagesAboveTheirLimitAreSkippedAndTheStreamGoesOn) {
    std::vector<uint8_t> wire;
    fs::AppendScreenFrame(wire, ScreenRecord(5, {0, 0, 4, 4}), Pattern(49, 0));
    fs::AppendCameraFrame(wire, {0, 0, 1920, 1080}, std::vector<uint8_t>(6220801, 1));
    fs::AppendAudioBlock(wire, std::vector<uint8_t>(88201, 2));
    fs::AppendScreenFrame(wire, ScreenRecord(6, {0, 0, 2, 2}), Pattern(48, 3));
    ScriptedSource source(wire, {65536});
    // With a screen limit of 48, the 49-byte frame is skipped and the 48-byte one read; the camera
    // and audio messages each carry one byte more than their limits.
    ProtocolReader reader(source, ProtocolReader::Limits{48, fs::kMaxCameraPayload, fs::kAudioBlockBytes});
    FrameMessage m;
    g_largestAllocation = 0;
    struct Seen {
        ProtocolReader::Status status;
        ServerMessage type;
        uint32_t skipped;
        uint32_t time;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    ProtocolReader::Status status;
    // Skipped reports the type, the announced size in skippedSize and, for screens, the record,
    // while the payload stays empty. Lost must not occur, and Closed ends the loop.
    while ((status = reader.Next(m)) != ProtocolReader::Status::Closed) {
        ASSERT_NE(status, ProtocolReader::Status::Lost);
        seen.push_back({status, m.type, m.skippedSize, m.record.time});
        if (status == ProtocolReader::Status::Skipped) EXPECT_TRUE(m.payload.empty());
    }
    EXPECT_EQ(seen, (std::vector<Seen>{{S::Skipped, ServerMessage::ScreenFrame, 49, 5},
                                       {S::Skipped, ServerMessage::CameraFrame, 6220801, 0},
                                       {S::Skipped, ServerMessage::AudioBlock, 88201, 0},
                                       {S::Message, ServerMessage::ScreenFrame, 0, 6}}));
    // Skipped payloads are read through in pieces rather than buffered whole, so even the 6 MB
    // camera message stays within 256 KiB.
    EXPECT_LE(g_largestAllocation.load(), 256u * 1024u);
}

}  // namespace
