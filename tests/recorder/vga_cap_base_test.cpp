// What both card sources share, on a scripted card of 32 x 16 pixels:
// change detection, the first grab, the crop without `direct`, and a frame
// the card could not deliver.

#include "recorder/vga_cap_base.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <ostream>
#include <vector>

namespace {

using common::kGrabChanged;
using common::kGrabNothing;
using common::Rect;

constexpr int32_t kWidth = 32;
constexpr int32_t kHeight = 16;
constexpr uint8_t kGrey = 100;

using Frame = std::vector<uint8_t>;

Frame Grey() { return Frame(kWidth * kHeight * 3, kGrey); }

// `length` pixels of row `row` from `column` on, each byte raised so that
// the pixel's three differences add up to `sum`.
struct Run {
    int32_t row;
    int32_t column;
    int32_t length;
    int sum = 3 * 50;
};

Frame With(std::vector<Run> runs) {
    Frame frame = Grey();
    for (const Run& run : runs) {
        for (int32_t x = run.column; x < run.column + run.length; ++x) {
            uint8_t* pixel = frame.data() + (static_cast<size_t>(run.row) * kWidth + x) * 3;
            pixel[0] = static_cast<uint8_t>(kGrey + run.sum / 3);
            pixel[1] = static_cast<uint8_t>(kGrey + run.sum / 3);
            pixel[2] = static_cast<uint8_t>(kGrey + run.sum - 2 * (run.sum / 3));
        }
    }
    return frame;
}

// The pixels of `rect` out of a whole frame, rows packed.
Frame Packed(const Frame& frame, const Rect& rect) {
    Frame packed;
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        const auto row = frame.begin() + (static_cast<ptrdiff_t>(y) * kWidth + rect.left) * 3;
        packed.insert(packed.end(), row, row + rect.Width() * 3);
    }
    return packed;
}

// A card whose frames the test hands over; with none queued the card
// delivers nothing.
class ScriptedCard : public recorder::VGACapBase {
public:
    ScriptedCard() {
        SetFrameSize(kWidth, kHeight);
        frame_.assign(FrameBytes(), 0);
        SetCurrentFrame(frame_.data());
        common::ScrCapConfig config;
        config.direct = true;
        SetConfig(config);
    }

    std::deque<Frame> frames;
    int acquired = 0;

    Frame Previous() const { return Frame(PreviousFrame(), PreviousFrame() + FrameBytes()); }

    // A first grab of two grey frames: the comparison starts from grey.
    void Seed() {
        frames = {Grey(), Grey()};
        Rect rect;
        Frame out(FrameBytes());
        ASSERT_EQ(Grab(&rect, out.data(), false), kGrabChanged);
    }

protected:
    bool AcquireFrame() override {
        ++acquired;
        if (frames.empty()) return false;
        std::memcpy(frame_.data(), frames.front().data(), frame_.size());
        frames.pop_front();
        return true;
    }

private:
    Frame frame_;
};

struct Change {
    const char* name;
    Frame next;
    int32_t result;
    Rect rect;  // the whole frame when nothing changed
};

void PrintTo(const Change& c, std::ostream* out) { *out << c.name; }

class DetectChangeTest : public ::testing::TestWithParam<Change> {};

// Each row compares its frame with the grey one the first grab left; `out`
// holds the rectangle's pixels, and the frame becomes the previous one
// exactly when a change was found.
TEST_P(DetectChangeTest, FindsTheChangedBox) {
    const Change& c = GetParam();
    ScriptedCard card;
    card.Seed();
    card.frames = {c.next};
    Rect rect;
    Frame out(card.FrameBytes(), 0xEE);
    EXPECT_EQ(card.Grab(&rect, out.data(), false), c.result);
    EXPECT_EQ(rect, c.rect);
    if (c.result == kGrabChanged) {
        const Frame expected = Packed(c.next, c.rect);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin())) << "packed pixels";
        EXPECT_EQ(card.Previous(), c.next) << "the previous frame is replaced";
    } else {
        EXPECT_EQ(card.Previous(), Grey()) << "the previous frame stays";
    }
}

constexpr Rect kWhole{0, 0, kWidth, kHeight};

const Change kChanges[] = {
    {"Identical", Grey(), kGrabNothing, kWhole},
    {"RunOfFive", With({{8, 10, 5}}), kGrabNothing, kWhole},
    // Columns c - 5 .. c = 10 .. 15 of row r = 8: (c - 7, r - 2, c + 2, r + 2).
    {"RunOfSixInside", With({{8, 10, 6}}), kGrabChanged, {8, 6, 17, 10}},
    {"DifferencesOfSixty", With({{8, 10, 6, 60}}), kGrabNothing, kWhole},
    {"DifferencesOfSixtyOne", With({{8, 10, 6, 61}}), kGrabChanged, {8, 6, 17, 10}},
    // The last column and row are inside the box: right and bottom are the
    // frame's edges.
    {"LastColumns", With({{8, 26, 6}}), kGrabChanged, {24, 6, kWidth, 10}},
    {"LastColumnAndRow", With({{15, 26, 6}}), kGrabChanged, {24, 13, kWidth, kHeight}},
    {"NextToLastRow", With({{14, 10, 6}}), kGrabChanged, {8, 12, 17, kHeight}},
    // A first column or row of 2 or less is not widened.
    {"FirstColumnsAndRow", With({{0, 0, 6}}), kGrabChanged, {0, 0, 7, 2}},
    {"FromColumnTwo", With({{2, 2, 6}}), kGrabChanged, {2, 2, 9, 4}},
    {"FromColumnThree", With({{3, 3, 6}}), kGrabChanged, {1, 1, 10, 5}},
    {"RunSplitAcrossARowEnd", With({{7, 29, 3}, {8, 0, 3}}), kGrabNothing, kWhole},
    {"TwoChangesInOneBox", With({{3, 4, 6}, {12, 20, 6}}), kGrabChanged, {2, 1, 27, 14}},
};

INSTANTIATE_TEST_SUITE_P(Card, DetectChangeTest, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// Differences of runs of at most 5 add up against the frame in which the
// last change was found, until a run of 6 is there.
TEST(VGACapBaseTest, SmallDifferencesAccumulateAgainstThePreviousFrame) {
    ScriptedCard card;
    card.Seed();
    const Frame six = With({{8, 10, 6}});
    card.frames = {With({{8, 10, 3}}), With({{8, 10, 5}}), six, six};
    Rect rect;
    Frame out(card.FrameBytes());
    EXPECT_EQ(card.Grab(&rect, out.data(), false), kGrabNothing);
    EXPECT_EQ(card.Grab(&rect, out.data(), false), kGrabNothing);
    EXPECT_EQ(card.Previous(), Grey());
    EXPECT_EQ(card.Grab(&rect, out.data(), false), kGrabChanged);
    EXPECT_EQ(rect, (Rect{8, 6, 17, 10}));
    EXPECT_EQ(card.Grab(&rect, out.data(), false), kGrabNothing);
}

// The first grab delivers the whole frame (the second it acquires) whatever
// forceFull says; later grabs do not read forceFull.
TEST(VGACapBaseTest, FirstGrabIsWholeAndForceFullIsIgnored) {
    for (const bool forceFull : {false, true}) {
        ScriptedCard card;
        const Frame second = With({{4, 4, 2}});
        card.frames = {Grey(), second};
        Rect rect;
        Frame out(card.FrameBytes());
        EXPECT_EQ(card.Grab(&rect, out.data(), forceFull), kGrabChanged);
        EXPECT_EQ(rect, kWhole);
        EXPECT_EQ(out, second);
        EXPECT_EQ(card.Previous(), second);
        card.frames = {second};
        EXPECT_EQ(card.Grab(&rect, out.data(), true), kGrabNothing);
    }
}

// A frame the card could not deliver is not compared: nothing to deliver,
// and the next whole frame is compared with the last one as usual.
TEST(VGACapBaseTest, FrameNotDeliveredGivesNothing) {
    ScriptedCard card;
    card.Seed();
    Rect rect;
    Frame out(card.FrameBytes());
    EXPECT_EQ(card.Grab(&rect, out.data(), false), kGrabNothing);
    EXPECT_EQ(card.acquired, 3);
    card.frames = {With({{8, 10, 6}})};
    EXPECT_EQ(card.Grab(&rect, out.data(), false), kGrabChanged);
    EXPECT_EQ(rect, (Rect{8, 6, 17, 10}));
}

// Without `direct` every grab delivers the capture area cut out of the
// whole frame, relative to the area, as the screen grabber crops.
TEST(VGACapBaseTest, WithoutDirectTheAreaIsCutOut) {
    ScriptedCard card;
    card.Seed();
    common::ScrCapConfig config;
    config.left = 28;
    config.top = 2;
    config.width = 10;  // reaches past the frame's right edge
    config.height = 4;
    card.SetConfig(config);
    const Frame next = With({{3, 29, 1}});
    card.frames = {next, next};
    Rect rect;
    Frame out(card.FrameBytes());
    EXPECT_EQ(card.Grab(&rect, out.data(), false), kGrabChanged);
    EXPECT_EQ(rect, (Rect{0, 0, 4, 4}));
    const Frame expected = Packed(next, {28, 2, kWidth, 6});
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()));
    // Unchanged, the area is delivered again.
    EXPECT_EQ(card.Grab(&rect, out.data(), false), kGrabChanged);

    config.left = kWidth;
    card.SetConfig(config);
    card.frames = {next};
    EXPECT_EQ(card.Grab(&rect, out.data(), false), kGrabNothing);
}

}  // namespace
