#include "pellorin/play_thread.h"

#include <algorithm>
#include <climits>
#include <mutex>

#include "pellorin/play_engine.h"
#include "platform/base/tick.h"
#include "platform/ui/device_context.h"
#include "platform/ui/window.h"

namespace pellorin {

namespace ui = platform::ui;
using common::RecordingFile;

PlayThread::PlayThread(PlayEngine& engine)
    : engine_(engine),
      reader_(*engine.reader_),
      url_(engine.reader_->urlMode()),
      bufferWait_(*engine.reader_, [&engine] { return engine.playing(); }) {
    record_.data = engine.payload_.get();
}

void PlayThread::Run() {
    reserve_ = engine_.control_ != nullptr && engine_.control_->ShowProgressBar();
    engine_.barReserved_.store(reserve_);
    rc_ = ui::GetClientRect(engine_.targetWindow());
    if (url_) {
        // The first picture needs the first payload; the wait also lets the
        // download get ahead of the play time before the clock runs.
        const auto& records = reader_.records();
        RecordingFile::Position first = 0;
        while (first < records.size() && records[first].size <= common::index_record::kSizeKeyFrameMarker) ++first;
        WaitForDownload(engine_.GetPosition(), [&] { return first >= records.size() || reader_.IsFetched(first); },
                        true);
    }
    if (FirstFrame()) {
        while (engine_.playing() && Pass()) {
        }
    }
    EndOfRun();
}

bool PlayThread::FirstFrame() {
    {
        std::lock_guard picture(engine_.pictureMutex_);
        int result = reader_.NextFrame(record_, PlayEngine::kPayloadBufferSize, false, true);
        while (result != RecordingFile::kFrame) {
            if (result == RecordingFile::kEnd) return false;
            result = reader_.NextFrame(record_, PlayEngine::kPayloadBufferSize, false, false);
        }
        ui::GetDC(engine_.targetWindow()).FillRect(rc_, ui::kBlack);
        // The first frame of a recording fixes the recorded area; a
        // rectangle that cannot be an area refuses the run, and so do
        // pictures that no longer fit the players' budget (Open counted
        // those of the first record, whose payload may have been unreadable).
        if (!engine_.ShareCanvas(record_.rect)) return false;
        engine_.canvas_->Resize(record_.rect);
        if (!engine_.canvas_->IsInitialised()) return false;
        engine_.DecodeAndPaste(record_);
    }
    Present();
    if (url_) engine_.EndBuffering();
    return true;
}

bool PlayThread::Pass() {
    platform::SleepMs(kPollMs);
    if (engine_.paused() && !engine_.seekPending()) return true;
    const uint32_t now = engine_.GetPosition();
    UpdateProgress(now);
    if (presentPending_ && !engine_.seekPending()) {
        PresentWhenDue(now);
        return true;
    }
    if (engine_.seekPending()) return HandleSeek(now);
    if (!CatchUp(now)) return false;
    PresentWhenDue(now);
    return true;
}

bool PlayThread::HandleSeek(uint32_t now) {
    if (url_) {
        // The rebuild reads every record from the key frame to the cursor;
        // the download thread fetches those first after a seek. No other
        // seek can move the cursor while this one is pending.
        const RecordingFile::Position key = reader_.FindKeyFrame(now);
        const RecordingFile::Position cursor = reader_.playCursor();
        if (!Fetched(key, cursor) && !WaitForDownload(now, [&] { return Fetched(key, cursor); }, false)) return false;
    }
    // The clock stands while the picture is rebuilt; afterwards the run
    // plays, whether it was running or paused before the seek.
    if (!engine_.PauseOwn()) return false;
    engine_.RebuildAt(now, record_);
    if (!engine_.ResumeOwn()) return false;
    now = engine_.GetPosition();
    if (record_.time <= now) engine_.Repaint(false);
    // Cleared once the picture is drawn, so that a seek counts as pending
    // until its picture is shown.
    engine_.seekPending_.store(false);
    return true;
}

bool PlayThread::CatchUp(uint32_t now) {
    const auto& records = reader_.records();
    while (record_.time < now) {
        // A seek made meanwhile replaces what this pass would show.
        if (engine_.seekPending()) return true;
        if (url_) {
            const RecordingFile::Position cursor = reader_.playCursor();
            if (cursor < records.size() && !reader_.IsFetched(cursor)) {
                const bool playing = WaitForDownload(
                    now, [&] { return engine_.seekPending() || reader_.IsFetched(reader_.playCursor()); }, false);
                if (!playing) return true;
                continue;
            }
        }
        int result;
        {
            std::lock_guard picture(engine_.pictureMutex_);
            if (engine_.seekPending()) return true;
            result = reader_.NextFrame(record_, PlayEngine::kPayloadBufferSize, false, false);
            if (result == RecordingFile::kKeyFrameMarker) {
                engine_.canvas_->Paste({}, true);
            } else if (result == RecordingFile::kFrame) {
                // A record that cannot be pasted is skipped; the canvas
                // keeps what it had.
                engine_.DecodeAndPaste(record_);
            }
        }
        if (result == RecordingFile::kEnd) return false;
    }
    return true;
}

void PlayThread::PresentWhenDue(uint32_t now) {
    // A pending seek rebuilds and repaints the picture at the next pass.
    if (engine_.seekPending()) return;
    if (record_.time > now) {
        presentPending_ = true;
        return;
    }
    Present();
    presentPending_ = false;
}

void PlayThread::Present() {
    // Not while the target window is being switched.
    engine_.fullScreenEvent_.Wait();
    const ui::Window target = engine_.targetWindow();
    rc_ = ui::GetClientRect(target);
    engine_.canvas_->Draw(target, rc_.left, rc_.top, rc_.right, rc_.bottom, engine_.showCaption(),
                          engine_.ReservesBar(target));
}

bool PlayThread::WaitForDownload(uint32_t now, const std::function<bool()>& ready, bool initial) {
    if (reader_.bufferEvent() == nullptr) return engine_.playing();
    // The initial wait buffers even after a stop: the first frame is still
    // shown once before the run ends.
    const bool playing = engine_.BeginBuffering(initial);
    if (!playing && !initial) return false;
    engine_.DrawCaption();
    engine_.PostPlayState(1);
    bufferWait_.Until(now, ready, initial);
    engine_.PostPlayState(0);
    // The first frame ends the initial wait's buffering once it is shown.
    if (initial) return engine_.playing();
    return engine_.EndBuffering();
}

bool PlayThread::Fetched(RecordingFile::Position from, RecordingFile::Position to) const {
    const RecordingFile::Position end = std::min(to + 1, reader_.records().size());
    for (RecordingFile::Position position = from; position < end; ++position) {
        if (!reader_.IsFetched(position)) return false;
    }
    return true;
}

void PlayThread::UpdateProgress(uint32_t now) {
    if (engine_.control_ == nullptr) return;
    // A recording of duration 0 (a single instant) shows 0 rather than
    // dividing by zero.
    const uint32_t duration = reader_.duration();
    int percent = 0;
    if (duration != 0) {
        const double value = static_cast<double>(now) / static_cast<double>(duration) * 100.0;
        percent = value >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(value);
    }
    engine_.control_->SetProgressPos(percent);
}

void PlayThread::EndOfRun() {
    engine_.EndRun();
    ui::GetDC(engine_.targetWindow()).FillRect(rc_, ui::kBlack);
}

}  // namespace pellorin
