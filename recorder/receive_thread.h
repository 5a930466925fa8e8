#pragma once
// ReceiveThread: the worker thread of server mode. It reads the capture
// server's frame stream one message at a time (common::ProtocolReader, so
// every size from the wire is bounded) and
//   - appends each screen frame (0x02) to the recording, its record as
//     received except the offset, which the append sets;
//   - hands each audio block (0x0A) to the audio hook, exactly its own size;
//   - hands each screen frame, after appending it, to the screen preview
//     hook, and each camera frame (0x09) to the camera preview hook as a
//     record of type 0 carrying its rectangle, size and payload (camera
//     frames are not recorded);
//   - reads past a message larger than it takes (a screen payload above
//     `maxScreenPayload`, the frame buffer's screen width x height x 3; a
//     camera payload above 6,220,800; an audio block above 88,200) and goes
//     on, logging the first of each kind;
//   - ends at the end of the stream (the server closed its sending side, its
//     answer to Stop) or at an end-of-stream message (0x03), once the owner
//     has said that it stopped (ExpectEnd);
//   - on a lost connection (a receive error, a size beyond the stream's hard
//     cap, or the server ending the stream before the recorder stopped,
//     which is logged) calls connectionLost, finalises the recording and
//     ends.
// When the recording cannot take a frame (logged by ScreenRecording) it
// calls recordingFailed once and appends nothing more, but goes on reading
// until the stream ends, so the server is not left writing to nobody.
// Before it reads each message's type byte it sleeps 10 ms (platform
// sleeper), so it takes at most about 100 messages a second.
//
// Threads: Start, ExpectEnd, WaitForEnd and Join from the owner (the main
// thread); the hooks and the recording's Append and Finalise run on the
// thread. The owner ends a thread that does not end by itself by shutting the
// socket down (ServerConnection::Abort).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <thread>

#include "common/log_file.h"
#include "common/protocol_reader.h"
#include "common/stream_source.h"
#include "platform/base/manual_reset_event.h"
#include "recorder/screen_recording.h"

namespace recorder {

class ReceiveThread {
public:
    static constexpr uint32_t kSleepBeforeMessageMs = 10;

    struct Hooks {
        // The connection is gone; called before the recording is finalised.
        std::function<void()> connectionLost;
        // A frame could not be appended; called once.
        std::function<void()> recordingFailed;
        // Each audio block.
        std::function<void(std::span<const uint8_t>)> playAudio;
        // Each screen frame, once appended, and each camera frame; the
        // record's data is valid during the call.
        std::function<void(const common::tagINDEX&)> previewScreenFrame;
        std::function<void(const common::tagINDEX&)> previewCameraFrame;
    };

    enum class End {
        Running,         // not ended yet
        StreamClosed,    // the server closed its sending side after the stop
        EndOfStream,     // an end-of-stream message after the stop
        ConnectionLost,  // see above; recording finalised
    };

    // `log` may be null (nothing is logged).
    ReceiveThread(std::unique_ptr<common::StreamSource> source, ScreenRecording& recording, uint32_t maxScreenPayload,
                  Hooks hooks, common::LogFile* log);
    // Joins the thread; its owner has ended it before.
    ~ReceiveThread();
    ReceiveThread(const ReceiveThread&) = delete;
    ReceiveThread& operator=(const ReceiveThread&) = delete;

    void Start();
    // The recorder is stopping: an end of the stream from now on is the
    // server's answer, not a loss.
    void ExpectEnd() { endExpected_.store(true); }
    // Waits until the thread has ended, at most `timeoutMs` by the platform
    // tick; true when it has.
    bool WaitForEnd(uint32_t timeoutMs);
    void Join();
    End HowEnded() const { return end_.load(); }

private:
    void Run();
    // The end of the stream (closed or an end-of-stream message): normal
    // after ExpectEnd, a loss before it.
    End StreamEnded(End normal);
    End Lost();
    void Skipped(const common::FrameMessage& message);

    std::unique_ptr<common::StreamSource> source_;
    ScreenRecording& recording_;
    const uint32_t maxScreenPayload_;
    Hooks hooks_;
    common::LogFile* log_;
    std::atomic<bool> endExpected_{false};
    bool recordingFailed_ = false;        // thread only
    bool skipLogged_[3] = {false, false, false};  // screen, camera, audio; thread only
    std::atomic<End> end_{End::Running};
    platform::ManualResetEvent ended_;
    std::thread thread_;
};

}  // namespace recorder
