/*
 * Tests the IJL_JpegLib codec through its JpegLib interface. Pictures from MakePicture are encoded
 * with EncodeOrDie into a buffer sized by MaxEncodedSize, then checked by decoding them back, by
 * parsing the frame header, or by feeding damaged, short or mismatched input to Decode. Encode
 * reports the stream length, or 0 when it refuses; Decode returns one of the JpegLib status codes.
 * Several tests reuse one codec object across calls, which checks that a padded or refused call
 * leaves no state that changes the next result. Guard bytes placed after each output buffer catch
 * writes past the stated capacity.
 */
#include "common/ijl_jpeg_lib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/base/text_error.h"

namespace {

using common::IJL_JpegLib;
using common::JpegLib;
using common::Rect;

// A picture with a meaning for each direction: red fading to blue from top
// to bottom, brighter from left to right. Rows are `pitch` bytes; the padding
// holds junk that must never reach the image.
std::vector<uint8_t> MakePicture(int width, int height, size_t pitch) {
    // Each row is filled in place, and only its first width*3 bytes are overwritten, so any pitch
    // beyond that keeps the 0xEE fill.
    std::vector<uint8_t> pixels(pitch * height, 0xEE);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Each pixel is three bytes in blue, green, red order, as the channel comments below
            // show.
            uint8_t* p = &pixels[y * pitch + x * 3];
            // down runs from 0 on the top row to 80 on the bottom row, so height must be at least
            // 2; for height 16, row 15 gives 80*15/15 = 80.
            const int down = 80 * y / (height - 1);
            // right grows from 0 to just under 64; width 5 gives 0, 12, 25, 38 and 51.
            const int right = 64 * x / width;
            // The largest value is 40+80+63 = 183 and red's smallest is 140-80 = 60, so no channel
            // leaves 0..255 and the casts never wrap.
            p[0] = static_cast<uint8_t>(40 + down + right);   // blue
            p[1] = static_cast<uint8_t>(60 + right);          // green
            p[2] = static_cast<uint8_t>(140 - down + right);  // red
        }
    }
    return pixels;
}

// Peak signal-to-noise ratio in decibels between a packed picture, with rows of exactly width*3
// bytes, and a source whose rows are pitch bytes; only the first width*3 bytes of each source row
// are compared, so padding never counts.
double Psnr(const std::vector<uint8_t>& packed, const std::vector<uint8_t>& source, int width, int height,
            size_t pitch) {
    double squares = 0;
    for (int y = 0; y < height; ++y) {
        for (int i = 0; i < width * 3; ++i) {
            const double d = static_cast<double>(packed[y * width * 3 + i]) - source[y * pitch + i];
            squares += d * d;
        }
    }
    // Mean squared error over every channel of every pixel.
    const double mse = squares / (width * height * 3);
    // Identical pictures give mse 0, where the log would be infinite, so 99 is returned as a
    // ceiling; mse 25 gives 10*log10(65025/25), about 34.2 dB.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Encodes into a buffer of MaxEncodedSize bytes and trims it to the reported length; a size of 0
// or less records a failure and returns an empty vector rather than aborting the test.
std::vector<uint8_t> EncodeOrDie(JpegLib& codec, const Rect& rect, const std::vector<uint8_t>& pixels, bool padRows) {
    std::vector<uint8_t> jpeg(IJL_JpegLib::MaxEncodedSize(rect.Width(), rect.Height()));
    const int size = codec.Encode(rect, pixels.data(), jpeg.data(), jpeg.size(), padRows);
    EXPECT_GT(size, 0);
    jpeg.resize(size > 0 ? size : 0);
    return jpeg;
}

TEST(JpegLib, RowBytesPadToFourOnlyWhenAsked) {
    struct Case {
        int width;
        size_t packed;
        size_t padded;
    };
    // Padding rounds width*3 up to a multiple of four only when asked: width 5 gives 15 packed
    // bytes and 16 padded, while width 4 gives 12 either way.
    for (const Case c : {Case{4, 12, 12}, Case{5, 15, 16}, Case{6, 18, 20}, Case{7, 21, 24}}) {
        EXPECT_EQ(JpegLib::RowBytes(c.width, false), c.packed) << c.width;
        EXPECT_EQ(JpegLib::RowBytes(c.width, true), c.padded) << c.width;
    }
}

struct RoundTrip {
    int width;
    bool padRows;
};

class JpegRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(JpegRoundTrip, KeepsColoursAndOrientation) {
    const auto [width, padRows] = GetParam();
    const int height = 16;
    // The rectangle is offset from the origin; the image is right-left by bottom-top, here width
    // by 16.
    const Rect rect{100, 200, 100 + width, 200 + height};
    // The source is laid out with the same row length that Encode is told to expect through
    // padRows.
    const size_t pitch = JpegLib::RowBytes(width, padRows);
    const auto source = MakePicture(width, height, pitch);

    // One object encodes with padded rows and then decodes into packed ones.
    IJL_JpegLib codec(80, 24);
    const auto jpeg = EncodeOrDie(codec, rect, source, padRows);
    const size_t packedSize = size_t(width) * height * 3;
    // Sixteen 0x5A guard bytes follow the packed picture; the loop below fails if Decode touches
    // any of them.
    std::vector<uint8_t> decoded(packedSize + 16, 0x5A);
    ASSERT_EQ(codec.Decode(rect, decoded.data(), packedSize, jpeg.data(), jpeg.size()), JpegLib::kOk);
    for (size_t i = packedSize; i < decoded.size(); ++i) ASSERT_EQ(decoded[i], 0x5A) << "wrote past the picture";

    EXPECT_GT(Psnr(decoded, source, width, height, pitch), 30.0);
    // These are the first and last pixels of the packed output; channel 2 is red and channel 0 is
    // blue, so a vertically flipped image or swapped channels fail these checks.
    const uint8_t* topLeft = &decoded[0];
    const uint8_t* bottomRight = &decoded[packedSize - 3];
    EXPECT_GT(topLeft[2], topLeft[0]) << "red at the top";
    EXPECT_GT(bottomRight[0], bottomRight[2]) << "blue at the bottom";
    // Green depends only on x, so comparing the first and last pixels of the top row detects a
    // mirrored image.
    EXPECT_LT(topLeft[1], decoded[(width - 1) * 3 + 1]) << "brighter to the right";
}

// Widths 4 to 7 give width*3 remainders 0, 3, 2 and 1 modulo 4, so padded rows gain 0, 1, 2 and 3
// bytes; each width runs both packed and padded.
INSTANTIATE_TEST_SUITE_P(WidthsAndPadding, JpegRoundTrip,
                         ::testing::Values(RoundTrip{4, false}, RoundTrip{4, true}, RoundTrip{5, false},
                                           RoundTrip{5, true}, RoundTrip{6, false}, RoundTrip{6, true},
                                           RoundTrip{7, false}, RoundTrip{7, true}),
                         [](const auto& info) {
                             // Names such as 5Padded label each case in the test output.
                             return std::to_string(info.param.width) + (info.param.padRows ? "Padded" : "Packed");
                         });

// The frame header of a JPEG stream: the SOFn marker met and its fields.
struct FrameHeader {
    int marker = 0;
    int precision = 0;
    int height = 0;
    int width = 0;
    // Component ids and their sampling bytes, in frame order; each sampling byte holds the
    // horizontal factor in its high nibble and the vertical factor in its low nibble.
    std::vector<uint8_t> ids;
    std::vector<uint8_t> sampling;
};

// Walks the marker segments after SOI. Each segment is 0xFF, a marker byte and a big-endian length
// that counts itself but not the marker. The walk stops at the first frame header, at a byte that
// isn't 0xFF, or at the end; in the last two cases it returns a header whose marker is 0.
FrameHeader ReadFrameHeader(const std::vector<uint8_t>& jpeg) {
    FrameHeader header;
    EXPECT_GE(jpeg.size(), 4u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        const int marker = jpeg[at + 1];
        const size_t length = jpeg[at + 2] << 8 | jpeg[at + 3];
        // Frame markers are 0xC0..0xCF, except DHT (0xC4), JPG (0xC8) and DAC (0xCC), which share
        // that range.
        const bool isFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isFrame && at + 2 + length <= jpeg.size()) {
            const uint8_t* p = &jpeg[at + 4];
            header.marker = marker;
            header.precision = p[0];
            // After the length come precision, then height and width as big-endian 16-bit values,
            // then the component count p[5], then three bytes per component: id, sampling and
            // table.
            header.height = p[1] << 8 | p[2];
            header.width = p[3] << 8 | p[4];
            for (int c = 0; c < p[5]; ++c) {
                header.ids.push_back(p[6 + c * 3]);
                header.sampling.push_back(p[7 + c * 3]);
            }
            return header;
        }
        at += 2 + length;
    }
    return header;
}

class JpegQuality : public ::testing::TestWithParam<int> {};

TEST_P(JpegQuality, WritesBaselineYCbCr420) {
    IJL_JpegLib codec(GetParam(), 24);
    // 37 by 21 is not a multiple of the 16 by 16 unit that 4:2:0 sampling codes, so the header
    // must still carry the true size.
    const Rect rect{0, 0, 37, 21};
    const auto jpeg = EncodeOrDie(codec, rect, MakePicture(37, 21, 37 * 3), false);
    const FrameHeader header = ReadFrameHeader(jpeg);
    EXPECT_EQ(header.marker, 0xC0) << "SOF0, baseline";
    EXPECT_EQ(header.precision, 8);
    EXPECT_EQ(header.width, 37);
    EXPECT_EQ(header.height, 21);
    EXPECT_EQ(header.ids, (std::vector<uint8_t>{1, 2, 3}));
    // 0x22 on the luma component and 0x11 on both chroma components is 4:2:0 subsampling.
    EXPECT_EQ(header.sampling, (std::vector<uint8_t>{0x22, 0x11, 0x11}));
}

// 40: the cut; 80: the capture server; 100: the player; 1: the lowest a
// settings file can ask for (still baseline).
INSTANTIATE_TEST_SUITE_P(DeliverableQualities, JpegQuality, ::testing::Values(1, 40, 80, 100));

TEST(JpegLib, ClampsQualityToOneThroughHundred) {
    struct Case {
        int given;
        int used;
    };
    const Rect rect{0, 0, 16, 16};
    const auto pixels = MakePicture(16, 16, 48);
    // Out-of-range values, including INT_MAX, must give output byte-identical to the clamped
    // quality, so the clamped value is the one used to encode, not only the one quality() reports.
    for (const Case c : {Case{-5, 1}, Case{0, 1}, Case{1, 1}, Case{100, 100}, Case{101, 100}, Case{INT_MAX, 100}}) {
        IJL_JpegLib clamped(c.given, 24);
        IJL_JpegLib reference(c.used, 24);
        EXPECT_EQ(clamped.quality(), c.used);
        EXPECT_EQ(EncodeOrDie(clamped, rect, pixels, false), EncodeOrDie(reference, rect, pixels, false)) << c.given;
    }
}

// A padded encode of a 5-pixel-wide picture reads 16-byte rows. The next packed encode, with
// 15-byte rows, must match one from a codec never used, so no row setting survives from one Encode
// call to the next.
TEST(JpegLib, PaddedEncodeLeavesNothingBehindForTheNext) {
    const Rect rect{0, 0, 5, 8};
    IJL_JpegLib fresh(80, 24);
    IJL_JpegLib used(80, 24);
    EncodeOrDie(used, rect, MakePicture(5, 8, 16), true);
    const auto packed = MakePicture(5, 8, 15);
    EXPECT_EQ(EncodeOrDie(used, rect, packed, false), EncodeOrDie(fresh, rect, packed, false));
}

TEST(JpegLib, ConstructorRefusesOtherDepths) {
    try {
        // Only a depth of 24 is accepted; any other depth throws platform::TextError with the text
        // checked below.
        IJL_JpegLib codec(80, 32);
        FAIL() << "no exception";
    } catch (const platform::TextError& error) {
        EXPECT_EQ(error.text(), "初始化jpeg库失败!");
    }
}

TEST(JpegLib, DestroyedThroughTheBaseClass) {
    // Owning the codec through a JpegLib pointer makes reset() destroy it through the base class,
    // which releases IJL_JpegLib's own state only if the base destructor is virtual.
    std::unique_ptr<JpegLib> codec = std::make_unique<IJL_JpegLib>(100, 24);
    const Rect rect{0, 0, 8, 8};
    const auto jpeg = EncodeOrDie(*codec, rect, MakePicture(8, 8, 24), false);
    std::vector<uint8_t> out(8 * 8 * 3);
    EXPECT_EQ(codec->Decode(rect, out.data(), out.size(), jpeg.data(), jpeg.size()), JpegLib::kOk);
    codec.reset();  // LeakSanitizer reports the codec's state if it stayed behind
}

// Members initialise in declaration order, so rect_, pixels_ and codec_ exist before expected_ is
// encoded from them.
class JpegEncodeCapacity : public ::testing::Test {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;
    const Rect rect_{0, 0, kWidth, kHeight};
    const std::vector<uint8_t> pixels_ = MakePicture(kWidth, kHeight, kWidth * 3);
    IJL_JpegLib codec_{80, 24};
    const std::vector<uint8_t> expected_ = EncodeOrDie(codec_, rect_, pixels_, false);

    // Encodes into capacity bytes of a larger buffer; the rest must stay.
    int EncodeInto(size_t capacity, std::vector<uint8_t>& out) {
        // The 64 bytes of 0xC3 after the capacity must survive, whether the encode succeeds or
        // fails.
        out.assign(capacity + 64, 0xC3);
        const int size = codec_.Encode(rect_, pixels_.data(), out.data(), capacity, false);
        for (size_t i = capacity; i < out.size(); ++i) EXPECT_EQ(out[i], 0xC3) << "wrote past capacity at " << i;
        return size;
    }
};

TEST_F(JpegEncodeCapacity, ExactFitSucceedsOneByteLessFails) {
    std::vector<uint8_t> out;
    ASSERT_EQ(EncodeInto(expected_.size(), out), static_cast<int>(expected_.size()));
    EXPECT_TRUE(std::equal(expected_.begin(), expected_.end(), out.begin()));
    // One byte short of the exact size, a capacity of 10, and a capacity of 0 all return 0, and
    // the guard check in EncodeInto still holds for each.
    EXPECT_EQ(EncodeInto(expected_.size() - 1, out), 0);
    EXPECT_EQ(EncodeInto(10, out), 0);
    EXPECT_EQ(EncodeInto(0, out), 0);
}

TEST_F(JpegEncodeCapacity, RefusesBadRectanglesAndMissingBuffers) {
    std::vector<uint8_t> out(IJL_JpegLib::MaxEncodedSize(kWidth, kHeight));
    // The rectangles are empty in one direction, inverted, wider than an int can hold (INT_MAX -
    // INT_MIN), or 65501 pixels wide; each must give 0, as must a null source or destination
    // below.
    for (const Rect bad : {Rect{0, 0, 0, 10}, Rect{0, 0, 10, 0}, Rect{10, 0, 0, 10}, Rect{0, 10, 10, 0},
                           Rect{INT_MIN, 0, INT_MAX, 1}, Rect{0, 0, 65501, 1}}) {
        EXPECT_EQ(codec_.Encode(bad, pixels_.data(), out.data(), out.size(), false), 0);
    }
    EXPECT_EQ(codec_.Encode(rect_, nullptr, out.data(), out.size(), false), 0);
    EXPECT_EQ(codec_.Encode(rect_, pixels_.data(), nullptr, out.size(), false), 0);
}

// The marker segment of `jpeg` that starts with 0xFF `marker`, with its
// length; empty when there is none.
std::vector<uint8_t> Segment(const std::vector<uint8_t>& jpeg, uint8_t marker) {
    // Steps from SOI's end by 2 plus each stored length and stops at the first position that isn't
    // 0xFF.
    for (size_t i = 2; i + 4 <= jpeg.size(); i += 2 + (jpeg[i + 2] << 8 | jpeg[i + 3])) {
        if (jpeg[i] != 0xFF) break;
        if (jpeg[i + 1] == marker) {
            // The end is clamped to the stream size, so a segment whose length runs past a cut
            // stream returns only the bytes present.
            const size_t end = std::min(jpeg.size(), i + 2 + (jpeg[i + 2] << 8 | jpeg[i + 3]));
            return {jpeg.begin() + static_cast<ptrdiff_t>(i), jpeg.begin() + static_cast<ptrdiff_t>(end)};
        }
    }
    return {};
}

// Damage the decoder recovers from is no failure: stored recordings hold
// payloads that lost their last byte, and they play whole.
TEST(JpegLib, RecoverableDamageStillDecodes) {
    IJL_JpegLib codec(90, 24);
    const Rect rect{0, 0, 64, 48};
    const std::vector<uint8_t> pixels = MakePicture(64, 48, 64 * 3);
    const std::vector<uint8_t> jpeg = EncodeOrDie(codec, rect, pixels, false);
    std::vector<uint8_t> whole(64 * 48 * 3);
    ASSERT_EQ(codec.Decode(rect, whole.data(), whole.size(), jpeg.data(), jpeg.size()), JpegLib::kOk);

    // 0x77 guard bytes follow the picture to catch writes past whole.size().
    std::vector<uint8_t> out(whole.size() + 16, 0x77);
    EXPECT_EQ(codec.Decode(rect, out.data(), whole.size(), jpeg.data(), jpeg.size() - 1), JpegLib::kOk);
    EXPECT_TRUE(std::equal(whole.begin(), whole.end(), out.begin())) << "the last byte is only the end marker's";
    // Cut after three quarters of the image data: the rows that arrived are
    // the image's, the rest is filled, and nothing lands past the picture.
    const std::vector<uint8_t> scanHeader = Segment(jpeg, 0xDA);
    ASSERT_FALSE(scanHeader.empty());
    // The offset of the scan header plus its length is where the entropy-coded data begins.
    const size_t data = static_cast<size_t>(std::search(jpeg.begin(), jpeg.end(), scanHeader.begin(), scanHeader.end()) -
                                            jpeg.begin()) +
                        scanHeader.size();
    std::fill(out.begin(), out.end(), 0x77);
    // The scan header plus three quarters of the data after it is kept; with data at 600 in a
    // 2600-byte stream, that is 600 + 2000*3/4 = 2100 bytes.
    EXPECT_EQ(codec.Decode(rect, out.data(), whole.size(), jpeg.data(), data + (jpeg.size() - data) * 3 / 4),
              JpegLib::kOk);
    // Only the first 8 rows, 64*3*8 bytes, are compared with the intact decode; later rows depend
    // on how the decoder fills what is missing.
    EXPECT_TRUE(std::equal(whole.begin(), whole.begin() + 64 * 3 * 8, out.begin())) << "the top rows";
    for (size_t i = whole.size(); i < out.size(); ++i) ASSERT_EQ(out[i], 0x77);
}

class JpegDecodeRefusal : public ::testing::Test {
protected:
    const Rect rect_{10, 10, 26, 18};  // 16 x 8
    IJL_JpegLib codec_{80, 24};
    // The stream is 16 by 8 pixels; each case below decodes it against a different rectangle or
    // capacity.
    const std::vector<uint8_t> jpeg_ = EncodeOrDie(codec_, rect_, MakePicture(16, 8, 48), false);
};

TEST_F(JpegDecodeRefusal, RefusesAndLeavesTheOutputAlone) {
    struct Case {
        const char* what;
        Rect rect;
        size_t capacity;  // 0: exactly the rectangle's picture
        int expected;
    };
    const Case cases[] = {
        {"wider image", {10, 10, 42, 18}, 0, JpegLib::kSizeMismatch},
        {"narrower image", {10, 10, 18, 18}, 0, JpegLib::kSizeMismatch},
        {"taller image", {10, 10, 26, 14}, 0, JpegLib::kSizeMismatch},
        {"empty", {10, 10, 10, 18}, 0, JpegLib::kBadRect},
        {"inverted", {26, 18, 10, 10}, 0, JpegLib::kBadRect},
        {"overflowing", {INT_MIN, 0, INT_MAX, 8}, 0, JpegLib::kBadRect},
        {"capacity one short", {10, 10, 26, 18}, 16 * 8 * 3 - 1, JpegLib::kOutputTooSmall},
    };
    for (const Case& c : cases) {
        const int64_t w = int64_t{c.rect.right} - c.rect.left;
        const int64_t h = int64_t{c.rect.bottom} - c.rect.top;
        // The guard buffer holds the rectangle's bytes when its size is positive and under 2^20
        // pixels, and otherwise 16 bytes, so bad rectangles still get a small buffer; the wider
        // case, 32 by 8, gives 768.
        const size_t exact = (w > 0 && h > 0 && w * h < 1 << 20) ? size_t(w * h * 3) : 16;
        // A table capacity of 0 stands for the exact size of the rectangle's picture.
        const size_t capacity = c.capacity ? c.capacity : exact;
        std::vector<uint8_t> out(exact + 16, 0x77);
        EXPECT_EQ(codec_.Decode(c.rect, out.data(), capacity, jpeg_.data(), jpeg_.size()), c.expected) << c.what;
        // Every byte, including those inside the capacity, must still be 0x77: a refused Decode
        // writes nothing.
        for (uint8_t b : out) ASSERT_EQ(b, 0x77) << c.what;
    }
}

TEST_F(JpegDecodeRefusal, RefusesWhatIsNotAWholeImage) {
    std::vector<uint8_t> out(16 * 8 * 3);
    const std::vector<uint8_t> garbage(200, 0x42);
    struct Case {
        const char* what;
        const uint8_t* data;
        size_t size;
    };
    // A whole image followed by a second frame header: decoded to the end,
    // then a fatal error.
    std::vector<uint8_t> twoFrames(jpeg_.begin(), jpeg_.end() - 2);
    const std::vector<uint8_t> frameHeader = Segment(jpeg_, 0xC0);
    ASSERT_FALSE(frameHeader.empty());
    twoFrames.insert(twoFrames.end(), frameHeader.begin(), frameHeader.end());
    twoFrames.insert(twoFrames.end(), {0xFF, 0xD9});
    // A null pointer, zero length, bytes with no SOI, only the first 20 bytes, and the two-frame
    // stream must each give kBadJpeg.
    for (const Case c : {Case{"null", nullptr, 0}, Case{"empty", jpeg_.data(), 0}, Case{"garbage", garbage.data(), 200},
                         Case{"header only", jpeg_.data(), 20}, Case{"two frames", twoFrames.data(), twoFrames.size()}}) {
        EXPECT_EQ(codec_.Decode(rect_, out.data(), out.size(), c.data, c.size), JpegLib::kBadJpeg) << c.what;
    }
    // A null output with a nonzero capacity is reported as kOutputTooSmall, not kBadJpeg.
    EXPECT_EQ(codec_.Decode(rect_, nullptr, out.size(), jpeg_.data(), jpeg_.size()), JpegLib::kOutputTooSmall);
    // A refused call leaves nothing behind: the image still decodes.
    EXPECT_EQ(codec_.Decode(rect_, out.data(), out.size(), jpeg_.data(), jpeg_.size()), JpegLib::kOk);
}

}  // namespace
