#pragma once
// ServerSession: what the recorder's start, pause and stop do in server
// mode (DkFromSvr), over one ServerConnection and one ReceiveThread per run.
//
//   Start   the first call connects (ConnectToServer) and starts the
//           receive thread; every call then sends Start (0x05). False when
//           the connection fails.
//   Pause   sends PauseToggle (0x04).
//   Stop    sends Stop (0x03) and waits for the receive thread to end (the
//           server closes its side in answer), at most the stop time-out;
//           then it shuts the socket down, which ends the thread, and joins
//           it. The caller finalises the recording (once: ScreenRecording).
//   Close   CloseServerConnection; a receive thread still running is ended
//           first (socket shut down, thread joined).
// Stop works once per run; after it Start does nothing more than send.
// Results of the command sends are not looked at.
//
// Threads: the owner (the main thread) calls everything; the receive
// thread runs the hooks.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/log_file.h"
#include "common/server_message.h"
#include "common/stream_source.h"
#include "recorder/receive_thread.h"
#include "recorder/screen_recording.h"
#include "recorder/server_connection.h"

namespace recorder {

class ServerSession {
public:
    static constexpr uint32_t kDefaultStopTimeoutMs = 10000;

    struct Options {
        std::string serverName = "127.0.0.1";
        std::string port = common::frame_stream::kDefaultService;
        uint32_t maxScreenPayload = 0;  // screen width x height x 3
        uint32_t handshakeTimeoutMs = ServerConnection::kDefaultHandshakeTimeoutMs;
        uint32_t stopTimeoutMs = kDefaultStopTimeoutMs;
        // How the receive thread reads the socket (tests watch the reads);
        // empty: common::SocketStreamSource.
        std::function<std::unique_ptr<common::StreamSource>(int socket)> makeSource;
    };

    ServerSession(Options options, ScreenRecording& recording, ReceiveThread::Hooks hooks, common::LogFile* log);
    // Ends a run still going (as Stop) and closes the connection.
    ~ServerSession();
    ServerSession(const ServerSession&) = delete;
    ServerSession& operator=(const ServerSession&) = delete;

    bool Start();
    void Pause();
    void Stop();
    void Close();

    // How the receive thread ended (Running before it has).
    ReceiveThread::End HowEnded() const;

private:
    Options options_;
    ScreenRecording& recording_;
    ReceiveThread::Hooks hooks_;
    common::LogFile* log_;
    ServerConnection connection_;
    std::unique_ptr<ReceiveThread> receiver_;
    bool stopped_ = false;
};

}  // namespace recorder
