// PlayEngine: seeking, the rebuild of the picture after a seek, repainting,
// and the decode-and-paste step that every record goes through.
#include "pellorin/play_engine.h"

#include "platform/base/tick.h"
#include "platform/ui/device_context.h"

namespace pellorin {

namespace ui = platform::ui;
using common::RecordingFile;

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
        // Moves the cursor, or leaves it where it is when no place fits t;
        // the clock has moved either way.
        reader_->Seek(t);
        seekPending_.store(true);
    }
    // Outside the locks: the page's handler may call the engine again.
    if (control_) control_->FireSeekPosOver();
}

void PlayEngine::RebuildAt(uint32_t t, common::tagINDEX& record) {
    rebuildEvent_.Reset();
    {
        std::lock_guard picture(pictureMutex_);
        canvas_->Paste({}, true);
        const auto& records = reader_->records();
        const RecordingFile::Position cursor = reader_->playCursor();
        const uint32_t duration = reader_->duration();
        // Every record from the key frame up to and including the one at
        // the cursor, so that the picture is the sum of all of them. Records
        // whose payload cannot be read or decoded are left out, as in
        // playing.
        for (RecordingFile::Position position = reader_->FindKeyFrame(t); position < records.size(); ++position) {
            if (records[position].time > duration) break;
            if (reader_->ReadAt(record, kPayloadBufferSize, position) == RecordingFile::kFrame) {
                DecodeAndPaste(record);
            }
            if (position >= cursor) break;
        }
    }
    rebuildEvent_.Set();
}

void PlayEngine::Repaint(bool reserve) {
    std::lock_guard picture(pictureMutex_);
    const ui::Window target = targetWindow_.load();
    const bool caption = showCaption_.load();
    if (caption) DrawCaption();
    const ui::Rect client = ui::GetClientRect(target);
    if (playing_.load()) {
        canvas_->Draw(target, client.left, client.top, client.right, client.bottom, caption, reserve);
    } else {
        ui::GetDC(target).FillRect(client, ui::kBlack);
    }
}

bool PlayEngine::DecodeAndPaste(const common::tagINDEX& record) {
    const common::Rect area = canvas_->Area();
    const common::Rect& rect = record.rect;
    // Checked before decoding: a rectangle that cannot be pasted is not
    // worth decoding, and the scratch picture holds only the area's size.
    if (rect.IsEmpty() || rect.left < area.left || rect.top < area.top || rect.right > area.right ||
        rect.bottom > area.bottom) {
        return false;
    }
    uint8_t* scratch = canvas_->Scratch();
    if (!scratch || !decoder_) return false;
    if (decoder_->Decode(rect, scratch, canvas_->ScratchSize(), record.data, record.size) != common::JpegLib::kOk) {
        return false;
    }
    canvas_->Paste(rect, false);
    return true;
}

}  // namespace pellorin
