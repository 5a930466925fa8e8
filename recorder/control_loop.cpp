/*
 * Drives one recorder run on the main thread. RunUntilStopped checks versions, sets up the cameras
 * and starts at once, then turns each controller message into StartRecording, PauseRecording or
 * StopRecording. Local mode runs a CaptureThread on a source from the factory; server mode builds
 * a ServerSession whose receive thread plays audio and feeds the previews. Those threads reach
 * back only through WorkerFailed and ServerLost, which take commandMutex_ as start and pause do,
 * and whose flags turn later starts and pauses into no-ops.
 */
#include "recorder/control_loop.h"

#include "platform/base/text_error.h"
#include "platform/ui/message_box.h"
#include "platform/ui/screen.h"
#include "recorder/recorder_messages.h"

#include <sys/time.h>

#include <cstdio>
#include <ctime>
#include <exception>

namespace recorder {

// Card sources always get direct mode and origin (0, 0); the screen grabber gets isfullscreen and
// the settings' top-left corner. Area size, rate, quality and the full-frame thresholds pass
// through for both.
common::ScrCapConfig CaptureConfigFor(const CaptureSettings& settings) {
    common::ScrCapConfig config;
    const bool card = settings.DkFromVGA;
    config.direct = card ? true : settings.isfullscreen;
    config.fps = settings.framecount;
    config.top = card ? 0 : settings.lefttopY;
    config.left = card ? 0 : settings.lefttopX;
    config.quality = settings.kbps;
    config.width = settings.areawidth;
    config.height = settings.areaheight;
    config.fullThresholdPercent = settings.changeRatio;
    config.fullPeriodSeconds = settings.interval;
    config.useSecondLibrary = false;
    return config;
}

std::string FormatStartTime() {
    timeval now{};
    gettimeofday(&now, nullptr);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    char text[64];
    // Milliseconds come from tv_usec, so 123456 µs prints as .123; tm_year counts from 1900 and
    // tm_mon from 0.
    std::snprintf(text, sizeof text, "%4d/%02d/%02d %02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_usec / 1000));
    return text;
}

void ShowRecorderError(const std::string& text) {
    platform::ui::MessageBox(platform::ui::Window::None, text, ControlLoop::kCaption, platform::ui::MB_OK);
}

// parts_ is declared before recording_, so it has already been moved in when the recording reads
// its path and log from it.
ControlLoop::ControlLoop(ControlLoopParts parts)
    : parts_(std::move(parts)), recording_(parts_.settings.screenRecordingPath, parts_.log) {}

// The worker is joined before the server goes and before Finalise, so nothing appends to the
// recording while it is finalised; runStarted_ leaves a recording that was never created
// untouched.
ControlLoop::~ControlLoop() {
    if (worker_) {
        {
            std::lock_guard lock(commandMutex_);
            started_ = false;
        }
        worker_->Join();
    }
    server_.reset();
    if (runStarted_) recording_.Finalise();
}

void ControlLoop::Post(uint32_t message) {
    if (tray_) tray_->Post(message);
}

int ControlLoop::Run() {
    try {
        return RunUntilStopped();
    } catch (const std::exception& error) {
        if (parts_.log) parts_.log->Write("the recorder ends on an error: %s", error.what());
        // Ended as a stop ends it, so that what was recorded stays readable.
        StopRecording();
        return kExitFailed;
    }
}

// Each step before the loop that fails posts WM_REC_FAILED to the tray, if one was found, and
// returns kExitFailed; a TextError from set-up or the first start is shown instead.
int ControlLoop::RunUntilStopped() {
    if (parts_.findTray) tray_ = parts_.findTray();
    if (parts_.versionsMismatch && parts_.versionsMismatch()) {
        Post(WM_REC_VERSION_MISMATCH);
        return kExitFailed;
    }
    try {
        if (!parts_.cameras.Setup(parts_.settings)) {
            Post(WM_REC_FAILED);
            return kExitFailed;
        }
        if (!StartRecording()) {
            Post(WM_REC_FAILED);
            return kExitFailed;
        }
    } catch (const platform::TextError& error) {
        ShowRecorderError(error.text());
        return kExitFailed;
    }

    for (;;) {
        uint32_t message = 0;
        // GetMessage returns false for a quit request; the serverGone_ check comes after it, so a
        // loss is only noticed once some message arrives.
        const bool gotMessage = parts_.messages.GetMessage(message);
        // After a lost server connection the receive thread has finalised
        // the recording; the next message of any kind ends the loop.
        if (serverGone_.load()) break;
        if (!gotMessage) {
            // A quit request ends the run as the stop message does.
            StopRecording();
            break;
        }
        if (message == WM_REC_START) {
            if (!StartRecording()) {
                Post(WM_REC_FAILED);
                return kExitFailed;
            }
        } else if (message == WM_REC_PAUSE) {
            PauseRecording();
        } else if (message == WM_REC_STOP) {
            StopRecording();
            break;
        }
        // The recorder has no windows: every other message has nobody to go to.
    }

    parts_.cameras.ReleaseWriters();
    if (server_) server_->Close();
    return 0;
}

// The command lock is held for the whole start, including a card source's possibly long wait, so a
// failure or loss path cannot interleave with it.
bool ControlLoop::StartRecording() {
    std::lock_guard lock(commandMutex_);
    // After a worker failure or a lost server the graphs are stopped and the
    // recording is finalised: running them again would begin the camera
    // files anew.
    if (workerFailed_.load() || serverGone_.load()) return true;
    if (!runStarted_) {
        if (!recording_.Create()) return false;
        runStarted_ = true;
    }
    if (parts_.settings.DkFromSvr) {
        if (!server_) server_ = MakeServerSession();
        if (!server_->Start()) return false;
    } else {
        // started_ is set before the clock starts and before the worker exists, so the new
        // thread's first look already sees it set; on a resume the existing worker carries on.
        started_ = true;
        parts_.clock.Start();
        if (!worker_) {
            const WorkerStart start = StartWorker();
            if (start == WorkerStart::Failed) return false;
            // The stop or quit that ended the source's wait ends the run
            // next; nothing else is started.
            if (start == WorkerStart::Cancelled) return true;
        }
    }
    parts_.cameras.Run();
    StampStartTime();
    return true;
}

ControlLoop::WorkerStart ControlLoop::StartWorker() {
    CaptureSource source =
        parts_.makeSource(parts_.settings, [this] { return parts_.messages.StopOrQuitWaiting(); });
    if (source.cancelled) {
        if (parts_.log) parts_.log->Write("the capture source's start was given up for a stop or quit");
        return WorkerStart::Cancelled;
    }
    if (!source.source) return WorkerStart::Failed;
    // Configured before the thread exists, so its first grab already uses these settings.
    source.source->SetConfig(CaptureConfigFor(parts_.settings));
    CaptureContext context{parts_.clock, started_, parts_.jpeg, recording_, [this] { WorkerFailed(); },
                           parts_.settings.framecount};
    worker_ = std::make_unique<CaptureThread>(std::move(context), std::move(source));
    return WorkerStart::Started;
}

std::unique_ptr<ServerSession> ControlLoop::MakeServerSession() {
    const platform::ui::Size screen = platform::ui::GetScreenSize();
    ServerSession::Options options;
    options.serverName = parts_.settings.ServerName;
    options.port = parts_.settings.Port;
    // The largest 24-bit screen frame the session accepts: a 1920×1080 screen gives 6,220,800
    // bytes.
    options.maxScreenPayload = static_cast<uint32_t>(screen.width) * static_cast<uint32_t>(screen.height) * 3u;
    if (!audio_) audio_ = std::make_unique<AudioBlockPlayer>(parts_.log);
    ReceiveThread::Hooks hooks{
        .connectionLost = [this] { ServerLost(); },
        .recordingFailed = [this] { WorkerFailed(); },
        .playAudio = [this](std::span<const uint8_t> block) { audio_->PlayAudioBlock(block); },
        .previewScreenFrame =
            [this](const common::tagINDEX& record) { previews_.Show(PreviewPlaces::Kind::Screen, record); },
        .previewCameraFrame =
            [this](const common::tagINDEX& record) { previews_.Show(PreviewPlaces::Kind::Camera, record); },
    };
    return std::make_unique<ServerSession>(std::move(options), recording_, std::move(hooks), parts_.log);
}

void ControlLoop::PauseRecording() {
    std::lock_guard lock(commandMutex_);
    if (workerFailed_.load() || serverGone_.load()) return;
    parts_.cameras.Pause();
    if (parts_.settings.DkFromSvr) {
        if (server_) server_->Pause();
    } else {
        parts_.clock.PauseToggle();
    }
}

void ControlLoop::StopRecording() {
    {
        std::lock_guard lock(commandMutex_);
        // Cleared under the lock so that a start cannot set it again in between; the worker sees
        // it and takes its last grab.
        started_ = false;
        parts_.cameras.Stop(GraphOrder::LastFirst);
    }
    // Outside the lock: a failing capture or receive thread takes it before
    // it ends.
    if (server_) server_->Stop();
    // Joined before the clock stops, so the worker's last full grab gets a running (or frozen
    // paused) clock time.
    if (worker_) {
        worker_->Join();
        worker_.reset();
    }
    parts_.clock.Stop();
    if (runStarted_) recording_.Finalise();
    if (parts_.settings.DkFromSvr) previews_.CloseAll();
}

void ControlLoop::WorkerFailed() {
    std::lock_guard lock(commandMutex_);
    // exchange lets only the first failure act, whether it comes from the capture thread or from
    // the receive thread.
    if (workerFailed_.exchange(true)) return;
    parts_.cameras.Stop(GraphOrder::ListOrder);
    parts_.clock.Stop();
    recording_.Finalise();
    Post(WM_REC_FAILED);
}

void ControlLoop::ServerLost() {
    // Marked gone before anything is stopped, under the command lock: a
    // start or pause that comes now finds it and leaves the graphs alone.
    std::lock_guard lock(commandMutex_);
    serverGone_ = true;
    parts_.cameras.Stop(GraphOrder::LastFirst);
}

// Runs after every successful start, a resume included, so startTime holds the most recent one.
void ControlLoop::StampStartTime() { parts_.settings.WriteStartTime(FormatStartTime()); }

}  // namespace recorder
