#pragma once
// CellRecording: recordings for the cut's tests whose pictures tell which
// records painted them. Every picture record paints a solid rectangle on the
// 16-pixel grid (a full frame, or one 16 x 16 cell) in a colour of its own.
// Solid blocks on the JPEG's grid come through even quality 40 within a few
// levels, so each cell of a decoded picture names the record that painted
// it last, and the expected picture is painted here without any decoding.

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "common/recording_file.h"
#include "common/tag_index.h"
#include "tests/common/recording_test_files.h"

namespace celltest {

using common::Rect;
using testfiles::Bytes;

inline constexpr int kCell = 16;
inline constexpr Rect kArea{0, 0, 10 * kCell, 8 * kCell};
inline constexpr int kColumns = 10;
inline constexpr int kRows = 8;

struct Entry {
    enum Kind {
        Picture,  // a JPEG of `rect` in the record's colour
        Marker,   // a key-frame marker
        Broken,   // a payload that is not a JPEG
    };
    uint32_t time = 0;
    Kind kind = Picture;
    Rect rect = kArea;
};

// A picture of the area: BGR, rows packed.
struct Picture {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(static_cast<size_t>(kArea.Width()) * kArea.Height() * 3);
    const uint8_t* At(int x, int y) const { return &pixels[(static_cast<size_t>(y) * kArea.Width() + x) * 3]; }
};

class CellRecording {
public:
    // Records every 100 ms from 0 to 900: a full frame, then nine cells.
    static CellRecording EveryHundredMs();

    // A full frame at `time`.
    CellRecording& Full(uint32_t time) { return Add({time, Entry::Picture, kArea}); }
    // A record at `time` that paints the cell numbered as the record's
    // position (cells count from the top left, row by row).
    CellRecording& Cell(uint32_t time) { return Add({time, Entry::Picture, CellRect(entries_.size())}); }
    CellRecording& Marker(uint32_t time) { return Add({time, Entry::Marker, kArea}); }
    // A record of the cell's rectangle whose payload does not decode.
    CellRecording& Broken(uint32_t time) { return Add({time, Entry::Broken, CellRect(entries_.size())}); }
    CellRecording& Add(const Entry& entry);

    const std::vector<Entry>& entries() const { return entries_; }
    // The record's JPEG payload (none for a marker, garbage when broken).
    const Bytes& PayloadOf(size_t record) const { return payloads_[record]; }
    // The file, in the current layout or the older one.
    Bytes Build(bool older = false) const;

    static Rect CellRect(size_t cell);
    // The colour record `record` paints with, BGR.
    static std::array<uint8_t, 3> ColourOf(size_t record);

    // The picture after the records from..through (positions in entries())
    // paint in turn onto black.
    Picture Expected(size_t from, size_t through) const;
    // The records whose colours the picture shows (each cell's centre),
    // nearest colour within a tolerance; black shows no record. A cell in
    // no record's colour shows as the record number SIZE_MAX.
    std::set<size_t> Shown(const Picture& picture) const;

private:
    std::vector<Entry> entries_;
    std::vector<Bytes> payloads_;
};

// Decodes a JPEG of the whole area; fails the test when it does not decode.
Picture DecodeArea(const uint8_t* jpeg, size_t size);
// The largest difference between two pictures in any channel, inside the
// cells (two pixels from their borders).
int LargestDifference(const Picture& a, const Picture& b);

}  // namespace celltest
