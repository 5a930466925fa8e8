#pragma once
// PreviewWindow: a window that shows the frames of a stream as they arrive,
// on a FrameCanvas of its own, decoded by a decoder of its own.
//
// The constructor starts the pump thread (PreviewPumpThread), which creates
// the window (CreateWnd: a class of its own with the arrow cursor and a
// black background, an overlapped window without title at the default place,
// shown and updated) and runs its message loop, sleeping 100 ms (platform
// sleeper) after each message. The constructor returns once the window
// exists, or once the pump has found that it cannot make one.
//
// ShowFrame (record) sizes the canvas to the first usable record's rectangle
// (once; later records must lie inside it), decodes the record's payload
// into the canvas, pastes it at its rectangle and repaints. A record that
// cannot be decoded to exactly its rectangle, or that lies outside the
// canvas, changes nothing. Repaint draws the canvas into the window's client
// area (fitted, never enlarged, centred on black). The window repaints on a
// paint message, and its destruction (by Close or by the user) ends the pump.
//
// Close takes the window down from its own thread (a close message posted to
// it), waits at most 3,000 ms (platform tick) for the pump thread to end and
// frees the decoder and the canvas's buffers; ShowFrame does nothing from
// then on. A pump that does not end in time is let go: it keeps what it
// still draws with and frees it, and its window class, when it ends.
//
// Threads: ShowFrame, Repaint and Close from any thread (ShowFrame usually
// from the receive thread, Close from the owner); each is serialised with
// Close, so a frame that arrives while the preview closes is dropped.

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "common/jpeg_lib.h"
#include "common/tag_index.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"

namespace recorder {

class PreviewWindow {
public:
    static constexpr uint32_t kPumpSleepMs = 100;
    static constexpr uint32_t kCloseWaitMs = 3000;

    PreviewWindow();
    // Closes the preview when Close has not.
    ~PreviewWindow();
    PreviewWindow(const PreviewWindow&) = delete;
    PreviewWindow& operator=(const PreviewWindow&) = delete;

    // The record's payload is `size` bytes at `data`; nothing is kept.
    void ShowFrame(const common::tagINDEX& record);
    void Repaint();
    // True when the pump thread ended within kCloseWaitMs (also when it had
    // ended before, its window closed by the user). Later calls give the
    // first call's result.
    bool Close();

    // The window, or None when it could not be made; its handle stays the
    // same after the window is gone.
    platform::ui::Window Window() const;

private:
    // What the pump thread shares with the preview: it may outlive the
    // preview when Close stops waiting for it.
    struct Shared;

    static platform::ui::Window CreateWnd(const std::shared_ptr<Shared>& shared);
    static platform::ui::LResult PreviewWndProc(Shared& shared, platform::ui::Window window, uint32_t message,
                                                platform::ui::WParam wParam, platform::ui::LParam lParam);
    static void PreviewPumpThread(std::shared_ptr<Shared> shared);
    // Whether the pump thread ends within kCloseWaitMs.
    bool WaitForPump();

    std::shared_ptr<Shared> shared_;  // null once closed
    std::unique_ptr<common::JpegLib> decoder_;
    platform::ui::Window window_ = platform::ui::Window::None;
    std::mutex mutex_;       // ShowFrame and Repaint against Close: guards closed_, shared_, decoder_
    std::mutex closeMutex_;  // one Close at a time: guards endedInTime_
    bool closed_ = false;
    bool endedInTime_ = false;
    std::thread pump_;
};

}  // namespace recorder
