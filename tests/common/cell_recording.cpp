/*
 * Builds recordings for tests in which each picture record fills its rectangle with a colour
 * derived from its own index, so a decoded picture tells which records it shows. Add appends an
 * entry and encodes its payload; entries_ and payloads_ stay the same length so that index i pairs
 * them. Build then turns them into recording bytes. Expected paints what a range of records should
 * leave on screen, and Shown maps a decoded picture back to record indexes by each cell's centre
 * colour. DecodeArea and LargestDifference decode the output and compare it to the expected
 * picture.
 */
#include "tests/common/cell_recording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "common/ijl_jpeg_lib.h"

namespace celltest {
namespace {

// Far above what quality 40 changes in a solid block, far below the
// distance between two records' colours.
constexpr int kColourTolerance = 12;

void Fill(Picture& picture, const Rect& rect, const std::array<uint8_t, 3>& colour) {
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            // Pixels are stored in rows of kArea.Width() pixels, 3 bytes each.
            uint8_t* p = &picture.pixels[(static_cast<size_t>(y) * kArea.Width() + x) * 3];
            std::copy(colour.begin(), colour.end(), p);
        }
    }
}

// Returns the largest difference in any one channel rather than a sum. For example, (50,40,40)
// against (40,40,40) gives 10.
int Distance(const uint8_t* a, const std::array<uint8_t, 3>& b) {
    int largest = 0;
    for (int i = 0; i < 3; ++i) largest = std::max(largest, std::abs(int{a[i]} - int{b[i]}));
    return largest;
}

}  // namespace

// Calls Full at time 0, then Cell nine times, from 100 through 900.
CellRecording CellRecording::EveryHundredMs() {
    CellRecording recording;
    recording.Full(0);
    for (uint32_t t = 100; t <= 900; t += 100) recording.Cell(t);
    return recording;
}

Rect CellRecording::CellRect(size_t cell) {
    const int column = static_cast<int>(cell % kColumns);
    // The cell index runs along a row first, and the row is taken modulo kRows, so kColumns *
    // kRows + 1 maps back to cell 1.
    const int row = static_cast<int>(cell / kColumns % kRows);
    return {column * kCell, row * kCell, (column + 1) * kCell, (row + 1) * kCell};
}

std::array<uint8_t, 3> CellRecording::ColourOf(size_t record) {
    // The record's number in base 6, one digit a channel, 40 levels a step:
    // 216 colours that differ by far more than the tolerance, none black.
    const auto level = [&](size_t digit) { return static_cast<uint8_t>(40 + digit % 6 * 40); };
    // Record 7 has digits 1, 1, 0, which give {80, 80, 40}. Record 0 gives {40, 40, 40}. Every
    // level lies between 40 and 240.
    return {level(record), level(record / 6), level(record / 36)};
}

CellRecording& CellRecording::Add(const Entry& entry) {
    // The index is read before the push, so it is this entry's position and decides its colour.
    const size_t record = entries_.size();
    entries_.push_back(entry);
    Bytes payload;
    if (entry.kind == Entry::Picture) {
        Picture picture;
        // Only the entry's rectangle is painted on a black picture, and only those pixels are
        // encoded.
        Fill(picture, entry.rect, ColourOf(record));
        // The rectangle's pixels, rows packed.
        std::vector<uint8_t> pixels;
        for (int y = entry.rect.top; y < entry.rect.bottom; ++y) {
            const uint8_t* row = picture.At(entry.rect.left, y);
            pixels.insert(pixels.end(), row, row + entry.rect.Width() * 3);
        }
        payload = testfiles::EncodeJpeg(entry.rect, pixels);
        EXPECT_FALSE(payload.empty());
    } else if (entry.kind == Entry::Broken) {
        payload = testfiles::Payload(300, static_cast<uint8_t>(record));
    }
    // Kinds other than Picture and Broken get an empty payload. It is still pushed, so payloads_
    // stays indexed like entries_.
    payloads_.push_back(std::move(payload));
    return *this;
}

Bytes CellRecording::Build(bool older) const {
    testfiles::RecordingBytes file = older ? testfiles::RecordingBytes::Older() : testfiles::RecordingBytes::Current();
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& entry = entries_[i];
        // A marker's record carries kSizeKeyFrameMarker in place of a payload length.
        const uint32_t size = entry.kind == Entry::Marker ? common::index_record::kSizeKeyFrameMarker
                                                          : static_cast<uint32_t>(payloads_[i].size());
        file.Add(testfiles::Record(entry.time, size, entry.rect), payloads_[i]);
    }
    return file.Build();
}

Picture CellRecording::Expected(size_t from, size_t through) const {
    Picture picture;
    // Paints in record order, so a later record covering the same cell wins. A `through` past the
    // end is clamped.
    for (size_t i = from; i <= through && i < entries_.size(); ++i) {
        if (entries_[i].kind == Entry::Picture) Fill(picture, entries_[i].rect, ColourOf(i));
    }
    return picture;
}

std::set<size_t> CellRecording::Shown(const Picture& picture) const {
    std::set<size_t> shown;
    for (size_t cell = 0; cell < static_cast<size_t>(kColumns * kRows); ++cell) {
        const Rect rect = CellRect(cell);
        const uint8_t* centre = picture.At(rect.left + kCell / 2, rect.top + kCell / 2);
        // A cell whose centre is near black shows no record and is skipped.
        if (Distance(centre, {0, 0, 0}) <= kColourTolerance) continue;
        size_t match = SIZE_MAX;
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].kind == Entry::Picture && Distance(centre, ColourOf(i)) <= kColourTolerance) match = i;
        }
        shown.insert(match);
    }
    return shown;
}

Picture DecodeArea(const uint8_t* jpeg, size_t size) {
    Picture picture;
    common::IJL_JpegLib codec(100, 24);
    // The whole area is decoded into the picture, and Decode must return 0.
    EXPECT_EQ(codec.Decode(kArea, picture.pixels.data(), picture.pixels.size(), jpeg, size), 0);
    return picture;
}

int LargestDifference(const Picture& a, const Picture& b) {
    // The decoder smooths the halved chroma across block edges, so the
    // pixels next to a cell's border may take on some of its neighbour's
    // colour: only the inside of each cell is compared.
    constexpr int kBorder = 2;
    int largest = 0;
    for (size_t cell = 0; cell < static_cast<size_t>(kColumns * kRows); ++cell) {
        const Rect rect = CellRecording::CellRect(cell);
        // kBorder trims 2 pixels from each side of every cell before comparing.
        for (int y = rect.top + kBorder; y < rect.bottom - kBorder; ++y) {
            for (int x = rect.left + kBorder; x < rect.right - kBorder; ++x) {
                for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(a.At(x, y)[c] - b.At(x, y)[c]));
            }
        }
    }
    return largest;
}

}  // namespace celltest
