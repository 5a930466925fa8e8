#pragma once
// ReceiveThread: the worker thread of server mode. It reads the capture
// server's frame stream one message at a time (common::ProtocolReader, so
// every size from the wire is bounded) and
//   - appends each screen frame (0x02) to the recording, its record as
//     received except the offset, which the append sets;
//   - hands each audio block (0x0A) to the audio hook, exactly its own size;
//   - discards camera frames (0x09), since no preview exists;
//   - ends at the end of the stream (the server closed its sending side,
//     its answer to Stop) or at an end-of-stream message (0x03);
//   - on a lost connection (a receive error, or a size beyond its bound)
//     stops the camera graphs, finalises the recording and reports the
//     server gone, then ends.
// Before it reads each message's type byte it sleeps 10 ms (platform
// sleeper), so it takes at most about 100 messages a second.
//
// Limits: a screen payload at most `maxScreenPayload` bytes (the frame
// buffer, screen width x height x 3), a camera payload 6,220,800, an audio
// block 88,200.
//
// Threads: Start, WaitForEnd and Join from the owner (the main thread); the
// hooks and the recording's Append and Finalise run on the thread. The
// owner ends a thread that does not end by itself by shutting the socket
// down (ServerConnection::Abort).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <thread>

#include "common/stream_source.h"
#include "platform/base/manual_reset_event.h"
#include "recorder/screen_recording.h"

namespace recorder {

class ReceiveThread {
public:
    static constexpr uint32_t kSleepBeforeMessageMs = 10;

    struct Hooks {
        std::function<void()> stopCameraGraphs;                     // lost connection
        std::function<void()> serverGone;                           // lost connection, after finalising
        std::function<void(std::span<const uint8_t>)> playAudio;    // each audio block
    };

    enum class End {
        Running,         // not ended yet
        StreamClosed,    // the server closed its sending side
        EndOfStream,     // an end-of-stream message
        ConnectionLost,  // receive error or oversized message; recording finalised
    };

    ReceiveThread(std::unique_ptr<common::StreamSource> source, ScreenRecording& recording, uint32_t maxScreenPayload,
                  Hooks hooks);
    // Joins the thread; its owner has ended it before.
    ~ReceiveThread();
    ReceiveThread(const ReceiveThread&) = delete;
    ReceiveThread& operator=(const ReceiveThread&) = delete;

    void Start();
    // Waits until the thread has ended, at most `timeoutMs` by the platform
    // tick; true when it has.
    bool WaitForEnd(uint32_t timeoutMs);
    void Join();
    End HowEnded() const { return end_.load(); }

private:
    void Run();

    std::unique_ptr<common::StreamSource> source_;
    ScreenRecording& recording_;
    const uint32_t maxScreenPayload_;
    Hooks hooks_;
    std::atomic<End> end_{End::Running};
    platform::ManualResetEvent ended_;
    std::thread thread_;
};

}  // namespace recorder
