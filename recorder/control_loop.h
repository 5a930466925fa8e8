#pragma once
// ControlLoop: the recorder's run, from finding the tray controller to the
// end of the message loop. It checks the suite's versions, sets up the
// camera recorders, starts recording at once and then obeys the
// controller's messages: WM_REC_START starts or resumes, WM_REC_PAUSE
// pauses, WM_REC_STOP stops and ends. A quit request (WM_QUIT, SIGTERM,
// SIGINT) during the run stops it like WM_REC_STOP, so the recording is
// always finalised.
//
// In local mode the screen comes from a capture source driven by
// CaptureThread. In server mode (DkFromSvr) it comes from the capture server
// (ServerSession): the first start connects and starts the receive thread,
// each start, pause and stop sends its command, and the stop waits for the
// server to close the stream (at most ServerSession's stop time-out). A
// lost connection (the server ending the stream before the stop included)
// marks the server gone, then stops the camera graphs and finalises the
// recording from the receive thread; starts and pauses do nothing from then
// on, and the next message ends the loop.
//
// In server mode the receive thread hands the screen and camera frames to
// the previews that are placed (Previews(); nothing in the run places one),
// and the stop closes and removes both previews.
//
// A worker failure (a grab error, or a frame the recording cannot take)
// stops the camera graphs in list order, stops the clock, finalises the
// recording and posts WM_REC_FAILED; later starts and pauses do nothing, a
// stop ends the run normally. Any exception other than the set-up's text
// (a thread that cannot start, say) is logged and ends the run with
// kExitFailed, the recording finalised.
//
// The local capture source comes from the parts' factory (the screen or a
// VGA capture card), so the loop knows nothing of its kind. A card may wait
// for its VGA signal without a limit; the factory is told to give up when a
// stop or quit is queued, and such a start is no failure: the queued
// message then ends the run with 0.
//
// Threads: everything here runs on the main thread except the worker
// thread's failure and loss paths, which take the command lock, so a start
// or pause never interleaves with them. The started, failed and server-gone
// flags are atomic. The recording is finalised exactly once.

#include "common/jpeg_lib.h"
#include "common/log_file.h"
#include "common/pausable_clock.h"
#include "common/scr_cap_config.h"
#include "recorder/audio_block_player.h"
#include "recorder/camera_graphs.h"
#include "recorder/capture_source.h"
#include "recorder/capture_thread.h"
#include "recorder/message_source.h"
#include "recorder/preview_places.h"
#include "recorder/screen_recording.h"
#include "recorder/server_session.h"
#include "recorder/tray_window.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace recorder {

struct ControlLoopParts {
    CaptureSettings& settings;
    common::JpegLib& jpeg;           // the encoder of local capture
    common::PausableClock& clock;    // the recording clock (the program's g_clock)
    MessageSource& messages;
    CameraGraphs& cameras;
    CaptureSourceFactory makeSource;
    // The controller's window, or null when there is none.
    std::function<std::unique_ptr<TrayWindow>()> findTray;
    // True when the suite's programs do not carry the same version.
    std::function<bool()> versionsMismatch;
    common::LogFile* log = nullptr;  // optional
};

class ControlLoop {
public:
    // -1 as the process's 8-bit exit status.
    static constexpr int kExitFailed = 255;
    static constexpr const char* kCaption = "屏幕录制程序";

    explicit ControlLoop(ControlLoopParts parts);
    // Ends a run that is still going: the capture thread is told to stop and
    // joined, and the recording finalised.
    ~ControlLoop();
    ControlLoop(const ControlLoop&) = delete;
    ControlLoop& operator=(const ControlLoop&) = delete;

    // The whole run; 0 after a stop, kExitFailed after a version mismatch, a
    // failed set-up or start, a text thrown while setting up (shown in a
    // message box first), or any other exception (logged).
    int Run();

    // Start or resume. The first call of the run creates the recording; no
    // later one opens it again. False when the recording cannot be created
    // or the source cannot be had. After a worker failure or a lost
    // server it does nothing. A source start given up for a queued stop or
    // quit starts nothing else and is true.
    bool StartRecording();
    // Pause (or toggle the clock back); nothing after a worker failure or a
    // lost server.
    void PauseRecording();
    // Stops the graphs and the worker thread, waits for it, stops the clock
    // and finalises the recording unless the thread has. In server mode it
    // then closes the previews.
    void StopRecording();

    // The places of the screen and the camera preview; any thread.
    PreviewPlaces& Previews() { return previews_; }

private:
    int RunUntilStopped();
    void Post(uint32_t message);
    void WorkerFailed();
    void ServerLost();
    void StampStartTime();
    enum class WorkerStart { Started, Cancelled, Failed };
    WorkerStart StartWorker();
    std::unique_ptr<ServerSession> MakeServerSession();

    ControlLoopParts parts_;
    ScreenRecording recording_;
    std::unique_ptr<TrayWindow> tray_;
    std::unique_ptr<CaptureThread> worker_;
    // Server mode: the previews, the sound the server sends, and the
    // connection with its receive thread, which shows in previews_ and plays
    // into audio_ (so both outlive it).
    PreviewPlaces previews_;
    std::unique_ptr<AudioBlockPlayer> audio_;
    std::unique_ptr<ServerSession> server_;
    std::mutex commandMutex_;
    bool runStarted_ = false;  // the recording of this run has been created
    std::atomic<bool> started_{false};
    std::atomic<bool> serverGone_{false};
    std::atomic<bool> workerFailed_{false};
};

// The configuration a local capture source receives: the screen grabber's
// from the settings, the card sources' with a fixed direct mode and origin.
common::ScrCapConfig CaptureConfigFor(const CaptureSettings& settings);

// The local time as "yyyy/mm/dd hh:mm:ss.mmm".
std::string FormatStartTime();

// Shows `text` in a message box with the recorder's caption.
void ShowRecorderError(const std::string& text);

}  // namespace recorder
