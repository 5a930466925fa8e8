#pragma once
// SeamComposer: the picture a recording shows at one of its records, rebuilt
// from an earlier full frame and encoded as one new full frame. The cut
// stores one wherever the kept timeline joins, so that the partial
// rectangles after the join paste onto the right picture.
//
// The picture is composed on a FrameCanvas over the recorded area and
// encoded at quality 40 with rows padded to four bytes (the canvas's own
// layout). Used by one thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "common/cover_mask.h"
#include "common/frame_canvas.h"
#include "common/jpeg_lib.h"
#include "common/payload_buffer.h"
#include "common/recording_file.h"
#include "common/tag_index.h"

namespace common {

class SeamComposer {
public:
    static constexpr int kQuality = 40;
    // Written to the debug output for each payload that does not decode.
    static constexpr const char* kDecodeFailed = "jpeg decode failed!";

    // area: the recorded area (the recording's first rectangle); payloads
    // are read through `payloads`. Throws platform::TextError when the codec
    // cannot be set up.
    SeamComposer(const Rect& area, PayloadBuffer& payloads);
    ~SeamComposer();
    SeamComposer(const SeamComposer&) = delete;
    SeamComposer& operator=(const SeamComposer&) = delete;

    // Whether the canvas and the encoding buffer hold the area: sides of 1 to
    // FrameCanvas::kMaxSide and memory for them.
    bool Ready() const;

    // Makes the picture that pasting every record of `source` from `from` up
    // to, not including, `end` in order onto black gives. Key-frame markers,
    // records without payload and rectangles outside the area paint
    // nothing; a payload that does not decode is left out with the debug
    // message kDecodeFailed. Records that later ones paint over completely
    // are not decoded (CoverMask). False when a payload cannot be read (see
    // PayloadBuffer); `unreadable` then tells which.
    bool Compose(RecordingFile& source, RecordingFile::Position from, RecordingFile::Position end,
                 RecordingFile::Position& unreadable);

    // Encodes the picture as one JPEG over the area: `frame.data` points at
    // the bytes (valid until the next call) and `frame.size` is their
    // length; nothing else of `frame` changes. False when the encoder fails.
    bool Encode(tagINDEX& frame);

private:
    enum class Outcome { Pasted, Undecodable, Unreadable };

    bool Paints(const tagINDEX& record) const;
    // Black, then the records at `positions` decoded and pasted in turn. At
    // the first record that does not decode: Undecodable at once, or (when
    // skipUndecodable) after the rest, that one left out.
    Outcome PasteInTurn(RecordingFile& source, const std::vector<RecordingFile::Position>& positions,
                        bool skipUndecodable, RecordingFile::Position& unreadable);

    Rect area_;
    PayloadBuffer& payloads_;
    FrameCanvas canvas_;
    std::unique_ptr<JpegLib> codec_;
    // The most a picture of the area can encode to; not cleared, so that
    // only the pages an encoding writes are ever touched.
    std::unique_ptr<uint8_t[]> encoded_;
    size_t encodedCapacity_ = 0;
    CoverMask coverMask_;
    std::vector<RecordingFile::Position> needed_;  // the records a picture is pasted from
};

}  // namespace common
