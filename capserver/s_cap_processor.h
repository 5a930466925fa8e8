#pragma once
// SCapProcessor: the screen processor. Its screen thread (ScrCapThread)
// grabs the changed rectangle of the screen, encodes it once as JPEG
// (quality 80) and posts the same bytes to every registered client as a
// screen frame (0x02, tagINDEX, JPEG), each stamped with that client's own
// clock. A client receives frames from its first full frame on: the first
// full grab of the screen as it is then (a change of resolution since the
// grabber opened included). Register, Start and Stop each make the next grab
// a full one. Each client's share of a frame is its header and its write;
// the frame buffer, the JPEG buffer and the record are the thread's own,
// allocated once.
//
// Life: construct, add to the data server's station, Start. The destructor
// ends the screen thread, then frees grabber, encoder and buffers, then
// stops g_clock. The data server is destroyed first (its connection threads
// call this processor).
//
// Threads: connection threads call OnMessage and the client operations (see
// BaseProcessor); the screen thread reads a snapshot of the client list, the
// clients' clocks (locked) and the force-full flag (atomic); the owner runs
// Start and the destructor. The screen thread never waits for a client: each
// client's writer thread sends its frames.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "capserver/base_processor.h"
#include "common/cap_base.h"
#include "common/jpeg_lib.h"
#include "common/scr_cap_config.h"
#include "platform/com/hresult.h"

namespace capserver {

class SCapProcessor : public BaseProcessor {
public:
    static constexpr int32_t kFps = 10;
    static constexpr int32_t kQuality = 80;
    static constexpr int32_t kFullThresholdPercent = 90;
    static constexpr int32_t kFullPeriodSeconds = 120;
    // The caption of the message box that shows a start-up failure.
    static constexpr const char* kCaption = "录课服务程序";

    // Makes the grabber and reports the size of the screen it grabs (the
    // frame buffer is sized from it). May throw platform::TextError.
    using GrabberFactory = std::function<std::unique_ptr<common::CapBase>(int32_t* width, int32_t* height)>;
    // Makes the encoder. May throw platform::TextError.
    using EncoderFactory = std::function<std::unique_ptr<common::JpegLib>()>;
    // Shows a start-up failure's text to the user (caption kCaption).
    using ErrorReporter = std::function<void(const std::string& text)>;

    struct Options {
        GrabberFactory makeGrabber;  // empty: ScrCap of the current screen backend
        EncoderFactory makeEncoder;  // empty: IJL_JpegLib(kQuality, 24)
        ErrorReporter showError;     // empty: the text goes to the debug output
    };

    SCapProcessor();
    explicit SCapProcessor(Options options);
    ~SCapProcessor() override;

    // Starts g_clock, makes the grabber (configured below), the frame buffer
    // and the encoder, and starts the screen thread. A text thrown while
    // making them is shown through showError and gives E_FAIL; so does a
    // second Start.
    //   direct true, fps 10, top 0, left 0, quality 80, width and height of
    //   the screen, fullThresholdPercent 90, fullPeriodSeconds 120,
    //   useSecondLibrary false
    platform::com::HRESULT Start();

    bool OnMessage(int kind, void* p1, int p2) override;
    void OnClientStart() override;
    void OnClientPauseToggle() override;
    void OnClientStop() override;

    // The configuration given to the grabber (valid after Start).
    const common::ScrCapConfig& Config() const { return config_; }

private:
    void ScrCapThread();
    // Posts one encoded frame to every client that may have it; `forced`
    // when the grab was asked to take the whole screen.
    void SendFrame(const common::Rect& rect, bool forced, std::span<const uint8_t> jpeg);
    platform::com::HRESULT Fail(const std::string& text);

    Options options_;
    std::unique_ptr<common::CapBase> grabber_;
    std::atomic<bool> running_{true};
    std::thread thread_;
    std::unique_ptr<common::JpegLib> encoder_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<uint8_t> frame_;    // the grabber writes the changed pixels here
    std::vector<uint8_t> encoded_;  // the encoder writes the JPEG here; the clients send it from here
    common::ScrCapConfig config_{};
    std::atomic<bool> forceFull_{false};
};

}  // namespace capserver
