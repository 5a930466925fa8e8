#include "common/seam_composer.h"

#include "common/ijl_jpeg_lib.h"
#include "platform/base/debug_output.h"

namespace common {

SeamComposer::SeamComposer(const Rect& area, PayloadBuffer& payloads)
    : area_(area), payloads_(payloads), codec_(std::make_unique<IJL_JpegLib>(kQuality, 24)) {
    canvas_.Resize(area);
    int width = 0;
    int height = 0;
    if (Ready() && area.SidesWithin(FrameCanvas::kMaxSide, width, height)) {
        encoded_.resize(IJL_JpegLib::MaxEncodedSize(width, height));
    }
}

SeamComposer::~SeamComposer() = default;

bool SeamComposer::Ready() const { return canvas_.IsInitialised(); }

bool SeamComposer::Compose(RecordingFile& source, RecordingFile::Position from, RecordingFile::Position end) {
    canvas_.Paste({}, true);
    const auto& records = source.records();
    for (RecordingFile::Position p = from; p < end && p < records.size(); ++p) {
        tagINDEX record = records[p];
        if (record.size == index_record::kSizeKeyFrameMarker || record.size == 0) continue;
        if (!payloads_.Read(source, record)) return false;
        // Checked first: the scratch picture holds only the area's size.
        if (!area_.Holds(record.rect) ||
            codec_->Decode(record.rect, canvas_.Scratch(), canvas_.ScratchSize(), record.data, record.size) !=
                JpegLib::kOk) {
            platform::DebugOutput(kDecodeFailed);
            continue;
        }
        canvas_.Paste(record.rect, false);
    }
    return true;
}

bool SeamComposer::Encode(tagINDEX& frame) {
    const int length = codec_->Encode(area_, canvas_.FullFrame(), encoded_.data(), encoded_.size(), true);
    if (length <= 0) return false;
    frame.data = encoded_.data();
    frame.size = static_cast<uint32_t>(length);
    return true;
}

}  // namespace common
