#pragma once
// PlayEngine: the heart of the player control. One engine belongs to each
// control window. It owns the recording reader, the frame canvas, the JPEG
// decoder of the current run, the playback thread of the current run
// (PlayThread) and two events of its own, and it keeps the play clock. It
// plays pictures only: no sound, and it writes no file.
//
// The clock (unsigned 32-bit milliseconds, wrapping; now is
// platform::TickCount()):
//   position      clock base while paused or without a run, else
//                 clock base + (now - start tick)
//   start of run  clock base := 0, start tick := now
//   pause         clock base += now - start tick
//   resume        start tick := now
//   seek to t     start tick := now, clock base := t (pausing untouched)
//   ResetClock    clock base := 0
//
// Run states: idle (not playing) -> running (playing) <-> paused (playing and
// paused) -> idle by Stop or the natural end of the recording. While the
// playback thread waits for downloaded data (buffering) the start and pause
// commands are ignored; Stop still ends the run.
//
// Threads: every public operation is meant for the control's user-interface
// thread, but each is safe from any thread: the commands (Open, Start,
// Pause, StartPause, Stop, Seek) are serialised among themselves, the flags
// are atomic, and the clock's base and start tick change together under one
// lock. The playback thread never waits for a command; a command waits for
// the playback thread only where stated (Stop joins it, Seek waits for a
// rebuild in progress). Each engine owns one joinable playback thread and
// joins it in StartPause (before a new run), Stop and the destructor.
//
// Hooks for the parts that plug in around the engine: the control
// (SetControl, PlayControl), the window message WM_PLAYSTATECHANGE posted to
// the control window, the full-screen event that holds presents while the
// target window changes, and the target window itself.
//
// Full screen (play_engine_full_screen.cpp): the engine owns a hidden pop-up
// window of its own class, owned by the control window. Entering full screen
// shows it over the whole screen and makes it the target window; Esc, a
// double click or a close request in it gives the picture back. The window,
// its class and the full-screen commands belong to the thread that
// constructed the engine (the control's user-interface thread).
//
// Pictures (picture_budget.h): the canvas's pictures of an open recording
// and the full-screen pictures while full screen is shown are counted in
// the budget of all players of the process. The hidden full-screen window
// has no size, so no picture: it takes the screen's size when it is shown
// and gives it back when it is hidden.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/cover_mask.h"
#include "common/frame_canvas.h"
#include "common/jpeg_lib.h"
#include "common/recording_file.h"
#include "common/tag_index.h"
#include "pellorin/picture_budget.h"
#include "pellorin/play_control.h"
#include "pellorin/rebuild_pipeline.h"
#include "platform/base/manual_reset_event.h"
#include "platform/ui/window.h"

namespace pellorin {

class PlayEngine {
public:
    // The one buffer every record payload is read into (1600 x 1200 x 3).
    static constexpr size_t kPayloadBufferSize = 5'760'000;
    // Whether a record has a payload the engine can read: a picture, not a
    // key-frame marker, that fits the buffer.
    static bool PayloadFits(const common::tagINDEX& record) {
        return record.size > common::index_record::kSizeKeyFrameMarker && record.size <= kPayloadBufferSize;
    }
    // The longest path or URL Open takes, in UTF-16 units.
    static constexpr size_t kMaxPathLength = 254;
    // The decoder of a run: quality 100, 24 bits per pixel.
    static constexpr int kDecoderQuality = 100;
    static constexpr int kDecoderBitsPerPixel = 24;
    // Shown over the picture while the playback thread waits for data.
    static constexpr const char* kBufferingCaption = "正在缓冲...";
    // The full-screen window's class is named "%x" of the tick at
    // construction; while that name is taken (another engine made in the
    // same millisecond), the next values are tried, this many names in all.
    static constexpr int kFullScreenClassNames = 16;
    // The message box shown when the full-screen window cannot be made.
    static constexpr const char* kCreateWindowFailed = "CreateWindow failed!";

    // controlWindow: the control's window; pictures go there and the
    // buffering notices are posted to it. Starts the process's drawing
    // holder (InitGDIPlus) and makes the hidden full-screen window (a
    // failure is shown in the message box kCreateWindowFailed; the engine
    // then works on without full screen).
    explicit PlayEngine(platform::ui::Window controlWindow);
    // Stops a run (joining its thread), destroys the full-screen window
    // when it still exists and removes the class the engine registered,
    // then releases the canvas, the decoder and the reader, and lets go of
    // the drawing holder.
    ~PlayEngine();
    PlayEngine(const PlayEngine&) = delete;
    PlayEngine& operator=(const PlayEngine&) = delete;

    // The owning control; set right after construction, before any run.
    // Not owned; may stay null.
    void SetControl(PlayControl* control);

    // Opens a recording: a local path, or a URL beginning with "http://".
    // A run that exists is stopped first; the canvas gives back its
    // pictures and is marked for sizing by the next run's first frame; the
    // old reader is replaced by the new one even when the new one cannot
    // open (no recording is open then). The canvas's pictures for the area
    // of the recording's first frame are counted in the players' budget
    // now: when they do not fit, the open fails (a debug line says so) and
    // the new reader is closed. An empty text, or one longer than
    // kMaxPathLength UTF-16 units, is refused with false and changes
    // nothing. Open does not start playing.
    bool Open(const std::string& path);

    // Starts a run when none exists, resumes a paused one, else nothing.
    // Always true.
    bool Start();
    // While a run exists, the same as StartPause (so it resumes a paused
    // run); without a run nothing.
    void Pause();
    // Toggles pause of the current run, or starts a run from 0 with a new
    // decoder and a new playback thread (after joining a previous run's
    // thread). Nothing while buffering or while no recording is open.
    void StartPause();
    // Ends the run: clears playing and paused, releases a wait for
    // downloaded data, joins the playback thread, resets the clock, rewinds
    // the reader and deletes the decoder. Harmless without a run. Leaves a
    // pending seek, buffering and the caption flag as they are.
    void Stop();
    // The play clock, in milliseconds.
    uint32_t GetPosition() const;
    // Clock base := 0; the start tick stays.
    void ResetClock();

    // Moves the clock and the reader's play cursor to t at once and marks
    // the seek pending; the playback thread rebuilds the picture from the
    // last full frame before t at its next pass, so that it shows the
    // picture at t whatever t is (a record's own time, before the first
    // record, past the last). Raises SeekPosOver on the
    // control (on this thread, after the reader is positioned, before the
    // rebuild). Dropped, with no event, while no recording is open or while
    // another seek is pending. Waits for a rebuild in progress.
    void Seek(uint32_t t);
    // Draws the current picture into the target window, or fills it black
    // while no run exists; the caption first when the caption flag is set.
    // reserve keeps the bottom bar free; the control window keeps it free
    // anyway while the run's presents do (ReservesBar), so that a repaint
    // puts the picture where the presents put it.
    void Repaint(bool reserve);

    // ---- full screen: on the thread that constructed the engine ----
    // Shows the full-screen window at (0, 0) with the screen's size as read
    // now, at the top with the keyboard, and makes it the target window;
    // the window repaints (erased black first). Entering again changes
    // nothing but the size. Refused, changing nothing, while the engine has
    // no living full-screen window, and (with a debug line) when the
    // screen-sized pictures do not fit the players' budget.
    void EnterFullScreen();
    // Hides the full-screen window and takes its size (its picture) away,
    // makes the target the window it was before, and has that window
    // repaint (erased first). Nothing unless full screen is on.
    void LeaveFullScreen();
    bool fullScreen() const;
    // None when it could not be made or is gone.
    platform::ui::Window fullScreenWindow() const { return fullScreenWindow_; }
    const std::string& fullScreenClassName() const { return fullScreenClassName_; }

    // ---- state for the control --------------------------------------------
    bool playing() const { return playing_.load(); }
    bool paused() const { return paused_.load(); }
    bool seekPending() const { return seekPending_.load(); }
    bool buffering() const { return buffering_.load(); }
    bool showCaption() const { return showCaption_.load(); }
    // The control sets it on WM_PLAYSTATECHANGE (lParam 1: true).
    void SetShowCaption(bool show) { showCaption_.store(show); }
    // Whether the last Open succeeded.
    bool recordingOpen() const { return recordingOpen_.load(); }
    // The open recording's duration (time of its last record), else 0.
    uint32_t Duration() const;
    // The path or URL last given to Open successfully checked.
    std::string path() const;
    // The canvas (the control reports its fitted rectangle).
    const common::FrameCanvas& canvas() const { return *canvas_; }
    // Where pictures are drawn: the control window, or the full-screen
    // window while full screen is on.
    platform::ui::Window targetWindow() const { return targetWindow_.load(); }
    platform::ui::Window controlWindow() const { return fullScreenOwner_; }

private:
    friend class PlayThread;

    // ---- commands, with runMutex_ held ----
    void StartPauseLocked();
    void StopLocked();
    void JoinThreadLocked();

    // ---- for the playback thread ----
    // Rebuilds the canvas for the pending seek: black, then every record
    // from the last full frame before t up to the play cursor, decoded and
    // pasted; `record` ends up holding the record at the cursor. Records
    // that later ones paint over completely are left out (CoverMask) and
    // the rest are decoded on worker threads (RebuildPipeline); the picture
    // is the same as pasting every record in turn.
    void RebuildAt(uint32_t t, common::tagINDEX& record);
    // Pastes every record of the rebuild in turn on this thread; `record`
    // ends up holding the last.
    void PasteAll(common::tagINDEX& record);
    // Makes the canvas's share of the players' budget hold the pictures of
    // `area` (nothing for an area the canvas does not take: the run refuses
    // it). False, with a debug line, when they do not fit.
    bool ShareCanvas(const common::Rect& area);
    // Decodes the record's payload into the canvas and pastes it. False,
    // with the canvas unchanged, for a rectangle that is empty or outside
    // the recorded area and for a payload that does not decode.
    bool DecodeAndPaste(const common::tagINDEX& record);
    // The thread's own pausing: pause while the run exists and runs
    // (returns whether the run exists), resume a paused run likewise.
    bool PauseOwn();
    bool ResumeOwn();
    // A wait for downloaded data begins: pause the run, buffering := true
    // (also without a run when `always`). Returns whether the run exists.
    bool BeginBuffering(bool always);
    // It ends: buffering := false, resume the run. Returns whether it exists.
    bool EndBuffering();
    // The natural end of a run (also after a stop): playing, paused and
    // buffering cleared, clock reset when the run still existed.
    void EndRun();
    // Clock steps, with stateMutex_ held.
    uint32_t PositionLocked(uint32_t now) const;
    void PauseClockLocked(uint32_t now);
    void ResumeClockLocked(uint32_t now);
    // Posts WM_PLAYSTATECHANGE to the control window while the run exists.
    void PostPlayState(int state);
    // Writes the buffering caption at the picture's origin in the target
    // window.
    void DrawCaption();

    // ---- the full-screen window ----
    void CreateFullScreenWindow();
    void DestroyFullScreenWindow();
    // Its window procedure: finds the engine in the window's user data.
    static platform::ui::LResult FullScreenWndProc(platform::ui::Window window, uint32_t message,
                                                   platform::ui::WParam wParam, platform::ui::LParam lParam);
    // The window is being destroyed before the engine (its owner's
    // top-level went first).
    void FullScreenWindowDestroyed();

    // Whether pictures drawn into `target` keep the bottom bar free: in the
    // control window during a run started with the progress bar shown;
    // never in the full-screen window, which has no bar. Any thread.
    bool ReservesBar(platform::ui::Window target) const {
        return barReserved_.load() && target == fullScreenOwner_;
    }

    // ---- fields, in the engine's order ----
    PlayControl* control_ = nullptr;
    std::unique_ptr<uint8_t[]> payload_;  // kPayloadBufferSize bytes, made once
    std::atomic<platform::ui::Window> targetWindow_;
    std::thread thread_;  // the playback thread of the current or last run
    // Reset while the target window changes; the playback thread waits on
    // it before each present.
    platform::ManualResetEvent fullScreenEvent_{true};
    // Reset while a seek rebuild runs; a seek waits on it.
    platform::ManualResetEvent rebuildEvent_{true};
    std::atomic<bool> playing_{false};
    std::atomic<bool> paused_{false};
    std::atomic<bool> seekPending_{false};
    std::atomic<bool> showCaption_{false};
    // The current (or last) run's presents keep the bar free in the control
    // window; set by the playback thread as the run begins.
    std::atomic<bool> barReserved_{false};
    std::atomic<bool> buffering_{false};
    std::unique_ptr<common::FrameCanvas> canvas_;
    std::unique_ptr<common::RecordingFile> reader_;
    std::unique_ptr<common::JpegLib> decoder_;
    platform::ui::Window savedTarget_ = platform::ui::Window::None;  // the target before full screen
    uint32_t clockBase_ = 0;  // guarded by stateMutex_
    uint32_t startTick_ = 0;  // guarded by stateMutex_
    std::string path_;        // guarded by runMutex_
    // The full-screen window (hidden pop-up of the screen's size, owned by
    // the control window) and its class, made in the constructor's last
    // step. The screen's size is read at creation and at each entry.
    int screenWidth_ = 0;
    int screenHeight_ = 0;
    platform::ui::Window fullScreenWindow_ = platform::ui::Window::None;
    const platform::ui::Window fullScreenOwner_;  // the control window
    std::string fullScreenClassName_;
    bool ownsFullScreenClass_ = false;  // this engine registered the class

    // ---- pictures counted in the players' budget ----
    // The canvas's pictures for the open recording's area: set by Open and
    // by the first frame of a run (no run exists meanwhile).
    PictureBudget::Share canvasShare_{PictureBudget::Players()};
    // The full-screen window's picture and the one composed for it, while
    // full screen is on (the user-interface thread).
    PictureBudget::Share fullScreenShare_{PictureBudget::Players()};

    // ---- locks and flags of this implementation ----
    std::atomic<bool> recordingOpen_{false};
    // Serialises the commands; the playback thread never takes it, so a
    // command may join the thread while holding it.
    mutable std::mutex runMutex_;
    // The clock and every change of playing, paused and buffering.
    mutable std::mutex stateMutex_;
    // The reader's play cursor and the picture being composed: the
    // playback thread holds it for each record it reads and pastes and for
    // a whole rebuild; Seek holds it while it moves the cursor, Repaint
    // while it draws.
    mutable std::mutex pictureMutex_;
    // The seek rebuild's working lists (playback thread, pictureMutex_
    // held), kept between rebuilds.
    common::CoverMask coverMask_;
    std::vector<common::RecordingFile::Position> rebuildSequence_;  // every record up to the cursor
    std::vector<common::RecordingFile::Position> rebuildNeeded_;    // those not painted over
    RebuildPipeline rebuildPipeline_;
};

}  // namespace pellorin
