// PlayEngine: seeking, the rebuild of the picture after a seek, repainting,
// and the decode-and-paste step that every record goes through.
#include "pellorin/play_engine.h"

#include <algorithm>

#include "platform/base/tick.h"
#include "platform/ui/device_context.h"

namespace pellorin {

namespace ui = platform::ui;
using common::RecordingFile;

namespace {

// Whether a listed record can paint: a payload that fits the buffer and a
// rectangle inside the recorded area.
bool Pasteable(const common::tagINDEX& record, const common::Rect& area) {
    return PlayEngine::PayloadFits(record) && area.Holds(record.rect);
}

}  // namespace

void PlayEngine::Seek(uint32_t t) {
    {
        std::lock_guard run(runMutex_);
        if (!recordingOpen_.load() || seekPending_.load()) return;
        {
            std::lock_guard state(stateMutex_);
            startTick_ = platform::TickCount();
            clockBase_ = t;
        }
        // A rebuild in progress reads through the cursor; it ends first.
        rebuildEvent_.Wait();
        std::lock_guard picture(pictureMutex_);
        // The clock has moved to t, so the cursor goes there too: onto the
        // record before t, and where no pair brackets t (t on a record's
        // own time, before the first or past the last) onto the last
        // record at or before it. Left where it was, a backward seek would
        // rebuild the later picture and show it until the clock caught up.
        if (!reader_->Seek(t)) reader_->SeekNearest(t);
        seekPending_.store(true);
    }
    // Outside the locks: the page's handler may call the engine again.
    if (control_) control_->FireSeekPosOver();
}

void PlayEngine::RebuildAt(uint32_t t, common::tagINDEX& record) {
    rebuildEvent_.Reset();
    {
        std::lock_guard picture(pictureMutex_);
        const auto& records = reader_->records();
        const RecordingFile::Position cursor = reader_->playCursor();
        const uint32_t duration = reader_->duration();
        // Every record from the key frame up to and including the one at
        // the cursor, as read: a marker's place reads the record after it.
        rebuildSequence_.clear();
        for (RecordingFile::Position position = reader_->FindKeyFrame(t); position < records.size(); ++position) {
            if (records[position].time > duration) break;
            const RecordingFile::Position read =
                records[position].size == common::index_record::kSizeKeyFrameMarker ? position + 1 : position;
            if (read < records.size()) rebuildSequence_.push_back(read);
            if (position >= cursor) break;
        }

        // From the newest back: a record that the ones after it paint over
        // completely is not needed. Records that can never be pasted cover
        // nothing.
        const common::Rect area = canvas_->Area();
        coverMask_.Reset(area);
        rebuildNeeded_.clear();
        for (size_t i = rebuildSequence_.size(); i-- > 0;) {
            const common::tagINDEX& listed = records[rebuildSequence_[i]];
            if (!Pasteable(listed, area) || coverMask_.Covers(listed.rect)) continue;
            rebuildNeeded_.push_back(rebuildSequence_[i]);
            coverMask_.Add(listed.rect);
        }
        std::reverse(rebuildNeeded_.begin(), rebuildNeeded_.end());

        // The picture is the sum of every record up to the cursor whatever
        // was left out, as long as each needed record pastes; one that
        // cannot be read or decoded uncovers what lies under it, so then
        // every record is pasted in turn, as playing would.
        canvas_->Paste({}, true);
        const bool complete = rebuildPipeline_.Run(
            *reader_, rebuildNeeded_, kPayloadBufferSize,
            [&](RecordingFile::Position position) {
                return reader_->ReadAt(record, kPayloadBufferSize, position) == RecordingFile::kFrame &&
                       DecodeAndPaste(record);
            },
            [&](const common::tagINDEX& decoded, const uint8_t* pixels) {
                canvas_->PastePicture(decoded.rect, pixels);
            });
        if (!complete) {
            PasteAll(record);
        } else if (!rebuildSequence_.empty()) {
            // The playback thread goes on from the record at the cursor.
            reader_->ReadAt(record, kPayloadBufferSize, rebuildSequence_.back());
        }
    }
    rebuildEvent_.Set();
}

void PlayEngine::PasteAll(common::tagINDEX& record) {
    canvas_->Paste({}, true);
    for (const RecordingFile::Position position : rebuildSequence_) {
        if (reader_->ReadAt(record, kPayloadBufferSize, position) == RecordingFile::kFrame) DecodeAndPaste(record);
    }
}

void PlayEngine::Repaint(bool reserve) {
    std::lock_guard picture(pictureMutex_);
    const ui::Window target = targetWindow_.load();
    const bool caption = showCaption_.load();
    if (caption) DrawCaption();
    const ui::Rect client = ui::GetClientRect(target);
    if (playing_.load()) {
        canvas_->Draw(target, client.left, client.top, client.right, client.bottom, caption,
                      reserve || ReservesBar(target));
    } else {
        ui::GetDC(target).FillRect(client, ui::kBlack);
    }
}

bool PlayEngine::DecodeAndPaste(const common::tagINDEX& record) {
    const common::Rect& rect = record.rect;
    // Checked before decoding: a rectangle that cannot be pasted is not
    // worth decoding, and the scratch picture holds only the area's size.
    if (!canvas_->Area().Holds(rect)) return false;
    uint8_t* scratch = canvas_->Scratch();
    if (!scratch || !decoder_) return false;
    if (decoder_->Decode(rect, scratch, canvas_->ScratchSize(), record.data, record.size) != common::JpegLib::kOk) {
        return false;
    }
    canvas_->Paste(rect, false);
    return true;
}

}  // namespace pellorin
