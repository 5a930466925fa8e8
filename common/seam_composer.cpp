/*
 * Rebuilds the picture a recording shows at one point and encodes it as one full JPEG frame.
 * Compose walks the records backwards with a CoverMask to keep only those that later ones do not
 * paint over completely, and pastes them oldest first onto a black canvas. If one of them fails to
 * decode, Compose pastes every painting record in order instead. Encode then compresses that
 * canvas into the buffer sized in the constructor, so a frame comes from the last Compose.
 */
#include "common/seam_composer.h"

#include "common/ijl_jpeg_lib.h"

#include <algorithm>
#include <new>
#include "platform/base/debug_output.h"

namespace common {

SeamComposer::SeamComposer(const Rect& area, PayloadBuffer& payloads)
    : area_(area), payloads_(payloads), codec_(std::make_unique<IJL_JpegLib>(kQuality, 24)) {
    // The canvas is sized first because the encoding buffer is made only when the canvas took the
    // area.
    canvas_.Resize(area);
    int width = 0;
    int height = 0;
    // SidesWithin yields the sides only when both lie in 1..kMaxSide; otherwise encoded_ stays
    // null and Ready reports false.
    if (canvas_.IsInitialised() && area.SidesWithin(FrameCanvas::kMaxSide, width, height)) {
        encodedCapacity_ = IJL_JpegLib::MaxEncodedSize(width, height);
        encoded_.reset(new (std::nothrow) uint8_t[encodedCapacity_]);
        // With nothrow new, a failed allocation leaves the capacity at 0 instead of throwing, and
        // Ready reports it.
        if (!encoded_) encodedCapacity_ = 0;
    }
}

SeamComposer::~SeamComposer() = default;

bool SeamComposer::Ready() const { return canvas_.IsInitialised() && encoded_ != nullptr; }

bool SeamComposer::Compose(RecordingFile& source, RecordingFile::Position from, RecordingFile::Position end,
                           RecordingFile::Position& unreadable) {
    const auto& records = source.records();
    // The end is clamped to the record count; when from is at or past end, nothing is pasted and
    // the picture stays black.
    end = std::min(end, records.size());
    // From the newest back: a record that the ones after it paint over
    // completely is not needed. Records that cannot paint cover nothing.
    coverMask_.Reset(area_);
    needed_.clear();
    // "p-- > from" runs p from end-1 down to from without wrapping when from is 0; for example,
    // from 0 and end 3 visit 2, 1, 0.
    for (RecordingFile::Position p = end; p-- > from;) {
        const tagINDEX& record = records[p];
        if (!Paints(record) || coverMask_.Covers(record.rect)) continue;
        needed_.push_back(p);
        coverMask_.Add(record.rect);
    }
    // Reversed so the records paste oldest first, in the order the recording painted them.
    std::reverse(needed_.begin(), needed_.end());

    // The picture is the same as long as every needed record decodes; one
    // that does not uncovers what lies under it, so then every record is
    // pasted in turn.
    switch (PasteInTurn(source, needed_, false, unreadable)) {
        case Outcome::Pasted: return true;
        case Outcome::Unreadable: return false;
        case Outcome::Undecodable: break;
    }
    // Fallback: every painting record, with undecodable ones skipped, so whatever an undecodable
    // record covered shows through from the records before it.
    needed_.clear();
    for (RecordingFile::Position p = from; p < end; ++p) {
        if (Paints(records[p])) needed_.push_back(p);
    }
    return PasteInTurn(source, needed_, true, unreadable) != Outcome::Unreadable;
}

bool SeamComposer::Paints(const tagINDEX& record) const {
    // Size 1 (key-frame marker) and size 0 carry no payload to decode; Holds rejects empty
    // rectangles and any that leave the area.
    return record.size != index_record::kSizeKeyFrameMarker && record.size != 0 && area_.Holds(record.rect);
}

SeamComposer::Outcome SeamComposer::PasteInTurn(RecordingFile& source,
                                                const std::vector<RecordingFile::Position>& positions,
                                                bool skipUndecodable, RecordingFile::Position& unreadable) {
    // Every pass starts from black, so the fallback pass in Compose keeps nothing from the first
    // one.
    canvas_.Paste({}, true);
    Outcome outcome = Outcome::Pasted;
    for (const RecordingFile::Position p : positions) {
        // Copied, so that whatever Read sets on the record stays off the source's index.
        tagINDEX record = source.records()[p];
        if (!payloads_.Read(source, record)) {
            unreadable = p;
            return Outcome::Unreadable;
        }
        // Decodes into the canvas's scratch area; Paste then places it in the picture at
        // record.rect.
        if (codec_->Decode(record.rect, canvas_.Scratch(), canvas_.ScratchSize(), record.data, record.size) !=
            JpegLib::kOk) {
            if (!skipUndecodable) return Outcome::Undecodable;
            platform::DebugOutput(kDecodeFailed);
            outcome = Outcome::Undecodable;
            continue;
        }
        canvas_.Paste(record.rect, false);
    }
    return outcome;
}

bool SeamComposer::Encode(tagINDEX& frame) {
    const int length = codec_->Encode(area_, canvas_.FullFrame(), encoded_.get(), encodedCapacity_, true);
    // A length of 0 or less is a failure, and frame keeps its earlier data and size.
    if (length <= 0) return false;
    // Points into encoded_, so the next Encode overwrites these bytes.
    frame.data = encoded_.get();
    frame.size = static_cast<uint32_t>(length);
    return true;
}

}  // namespace common
