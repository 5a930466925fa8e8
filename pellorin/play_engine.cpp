// PlayEngine: construction, opening, the run commands and the clock.
// Seeking and repainting are in play_engine_seek.cpp, full screen in
// play_engine_full_screen.cpp, the playback thread in play_thread.cpp.
#include "pellorin/play_engine.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "common/ijl_jpeg_lib.h"
#include "pellorin/init_gdi_plus.h"
#include "pellorin/play_thread.h"
#include "platform/base/debug_output.h"
#include "platform/base/text.h"
#include "platform/base/text_error.h"
#include "platform/base/tick.h"
#include "platform/ui/device_context.h"
#include "platform/ui/message_queue.h"

namespace pellorin {

namespace ui = platform::ui;

PlayEngine::PlayEngine(ui::Window controlWindow)
    : payload_(new uint8_t[kPayloadBufferSize]), targetWindow_(controlWindow), fullScreenOwner_(controlWindow) {
    InitGDIPlus::Holder().Startup();
    canvas_ = std::make_unique<common::FrameCanvas>();
    CreateFullScreenWindow();
}

PlayEngine::~PlayEngine() {
    {
        std::lock_guard run(runMutex_);
        // A run that ended by itself leaves its thread to be joined too.
        if (playing_.load()) {
            StopLocked();
        } else {
            JoinThreadLocked();
        }
    }
    DestroyFullScreenWindow();
    canvas_.reset();
    decoder_.reset();
    reader_.reset();
    InitGDIPlus::Holder().Shutdown();
}

void PlayEngine::SetControl(PlayControl* control) { control_ = control; }

bool PlayEngine::Open(const std::string& path) {
    // The path field holds 254 UTF-16 units; a text that does not fit is
    // refused as a whole rather than cut into another path.
    const size_t units = platform::Utf8ToUtf16(path).size();
    if (path.empty() || units > kMaxPathLength) return false;

    std::lock_guard run(runMutex_);
    if (playing_.load() || thread_.joinable()) StopLocked();
    path_ = path;
    canvas_->ClearInitialised();
    canvas_->FreeBuffers();
    canvasShare_.Resize(0);
    recordingOpen_.store(false);
    reader_.reset();
    reader_ = std::make_unique<common::RecordingFile>(path, common::RecordingFile::SharedRead);
    if (!reader_->Open()) return false;
    // The run's first frame will size the canvas: the first record with a
    // payload the engine can read.
    const auto& records = reader_->records();
    const auto first = std::find_if(records.begin(), records.end(), PayloadFits);
    if (first != records.end() && !ShareCanvas(first->rect)) {
        // Closed as well: a URL's download would go on for nothing.
        reader_.reset();
        return false;
    }
    recordingOpen_.store(true);
    return true;
}

bool PlayEngine::ShareCanvas(const common::Rect& area) {
    const size_t bytes = common::FrameCanvas::PicturesSizeFor(area);
    if (canvasShare_.Resize(bytes)) return true;
    platform::DebugOutput("PlayEngine: the pictures of a " + std::to_string(area.right - area.left) + " x " +
                          std::to_string(area.bottom - area.top) +
                          " recording: " + PictureBudget::Players().Refusal(bytes) + "\n");
    return false;
}

bool PlayEngine::Start() {
    std::lock_guard run(runMutex_);
    if (!playing_.load() || paused_.load()) StartPauseLocked();
    return true;
}

void PlayEngine::Pause() {
    std::lock_guard run(runMutex_);
    if (playing_.load()) StartPauseLocked();
}

void PlayEngine::StartPause() {
    std::lock_guard run(runMutex_);
    StartPauseLocked();
}

void PlayEngine::StartPauseLocked() {
    if (!recordingOpen_.load()) return;
    {
        std::lock_guard state(stateMutex_);
        if (buffering_.load()) return;
        if (playing_.load()) {
            const uint32_t now = platform::TickCount();
            if (paused_.load()) {
                ResumeClockLocked(now);
            } else {
                PauseClockLocked(now);
            }
            return;
        }
    }

    // A new run. The previous run's thread has cleared playing as its last
    // locked step, so it no longer needs anything this thread holds.
    JoinThreadLocked();
    try {
        decoder_ = std::make_unique<common::IJL_JpegLib>(kDecoderQuality, kDecoderBitsPerPixel);
    } catch (const platform::TextError& error) {
        platform::DebugOutput(std::string("PlayEngine: no decoder: ") + error.what() + "\n");
        return;
    }
    // A caption left by a run stopped during a wait would otherwise stay
    // over the pictures of this one.
    showCaption_.store(false);
    {
        std::lock_guard state(stateMutex_);
        playing_.store(true);
        paused_.store(false);
        clockBase_ = 0;
        startTick_ = platform::TickCount();
    }
    try {
        thread_ = std::thread([this] { PlayThread(*this).Run(); });
    } catch (const std::system_error& error) {
        platform::DebugOutput(std::string("PlayEngine: no playback thread: ") + error.what() + "\n");
        std::lock_guard state(stateMutex_);
        playing_.store(false);
    }
}

void PlayEngine::Stop() {
    std::lock_guard run(runMutex_);
    StopLocked();
}

void PlayEngine::StopLocked() {
    {
        std::lock_guard state(stateMutex_);
        playing_.store(false);
        paused_.store(false);
    }
    if (reader_) {
        reader_->SetReleaseWaiters();
        // Wakes a playback thread waiting for data at once, rather than
        // after the download thread's current request; playing is already
        // false, so it leaves.
        if (platform::ManualResetEvent* event = reader_->bufferEvent()) event->Set();
    }
    JoinThreadLocked();
    {
        std::lock_guard state(stateMutex_);
        clockBase_ = 0;
    }
    if (reader_) {
        std::lock_guard picture(pictureMutex_);
        reader_->SetPlayCursor(0);
    }
    decoder_.reset();
}

void PlayEngine::JoinThreadLocked() {
    if (thread_.joinable()) thread_.join();
}

uint32_t PlayEngine::GetPosition() const {
    std::lock_guard state(stateMutex_);
    return PositionLocked(platform::TickCount());
}

void PlayEngine::ResetClock() {
    std::lock_guard state(stateMutex_);
    clockBase_ = 0;
}

uint32_t PlayEngine::Duration() const {
    std::lock_guard run(runMutex_);
    return recordingOpen_.load() && reader_ ? reader_->duration() : 0;
}

std::string PlayEngine::path() const {
    std::lock_guard run(runMutex_);
    return path_;
}

uint32_t PlayEngine::PositionLocked(uint32_t now) const {
    // Without a run the clock stands: after a stop or the end it reads 0,
    // after a seek the time sought, rather than the time since the last
    // start.
    if (paused_.load() || !playing_.load()) return clockBase_;
    return clockBase_ + (now - startTick_);
}

void PlayEngine::PauseClockLocked(uint32_t now) {
    clockBase_ += now - startTick_;
    paused_.store(true);
}

void PlayEngine::ResumeClockLocked(uint32_t now) {
    startTick_ = now;
    paused_.store(false);
}

bool PlayEngine::PauseOwn() {
    std::lock_guard state(stateMutex_);
    if (!playing_.load()) return false;
    if (!paused_.load()) PauseClockLocked(platform::TickCount());
    return true;
}

bool PlayEngine::ResumeOwn() {
    std::lock_guard state(stateMutex_);
    if (!playing_.load()) return false;
    if (paused_.load()) ResumeClockLocked(platform::TickCount());
    return true;
}

bool PlayEngine::BeginBuffering(bool always) {
    std::lock_guard state(stateMutex_);
    const bool playing = playing_.load();
    if (playing && !paused_.load()) PauseClockLocked(platform::TickCount());
    if (playing || always) buffering_.store(true);
    return playing;
}

bool PlayEngine::EndBuffering() {
    std::lock_guard state(stateMutex_);
    buffering_.store(false);
    if (!playing_.load()) return false;
    if (paused_.load()) ResumeClockLocked(platform::TickCount());
    return true;
}

void PlayEngine::EndRun() {
    std::lock_guard state(stateMutex_);
    if (playing_.load()) {
        clockBase_ = 0;
        playing_.store(false);
    }
    paused_.store(false);
    // A run refused before its first picture would otherwise leave the
    // engine buffering, and every later start would be ignored.
    buffering_.store(false);
}

void PlayEngine::PostPlayState(int state) {
    if (playing_.load()) ui::PostMessage(fullScreenOwner_, WM_PLAYSTATECHANGE, 0, state);
}

void PlayEngine::DrawCaption() {
    const common::FittedRect fitted = canvas_->Fitted();
    ui::GetDC(targetWindow_.load()).DrawText({fitted.x, fitted.y}, kBufferingCaption);
}

}  // namespace pellorin
