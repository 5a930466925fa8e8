#include "recorder/server_session.h"

namespace recorder {

ServerSession::ServerSession(Options options, ScreenRecording& recording, ReceiveThread::Hooks hooks,
                             common::LogFile* log)
    : options_(std::move(options)),
      recording_(recording),
      hooks_(std::move(hooks)),
      log_(log),
      connection_(log, options_.handshakeTimeoutMs) {}

ServerSession::~ServerSession() {
    Stop();
    Close();
}

bool ServerSession::Start() {
    if (!receiver_) {
        if (!connection_.ConnectToServer(options_.serverName, options_.port)) return false;
        const int socket = connection_.Socket();
        std::unique_ptr<common::StreamSource> source = options_.makeSource
                                                           ? options_.makeSource(socket)
                                                           : std::make_unique<common::SocketStreamSource>(socket);
        receiver_ =
            std::make_unique<ReceiveThread>(std::move(source), recording_, options_.maxScreenPayload, hooks_, log_);
        receiver_->Start();
    }
    connection_.Send(common::ClientCommand::Start);
    return true;
}

void ServerSession::Pause() { connection_.Send(common::ClientCommand::PauseToggle); }

void ServerSession::Stop() {
    if (!receiver_ || stopped_) return;
    stopped_ = true;
    // The server answers the stop by closing the stream.
    receiver_->ExpectEnd();
    connection_.Send(common::ClientCommand::Stop);
    // A server that never closes its side must not hold the recorder: after
    // the time-out the socket is shut down here, which ends the receive.
    if (!receiver_->WaitForEnd(options_.stopTimeoutMs)) connection_.Abort();
    receiver_->Join();
}

void ServerSession::Close() {
    if (receiver_) {
        if (receiver_->HowEnded() == ReceiveThread::End::Running) {
            receiver_->ExpectEnd();
            connection_.Abort();
        }
        receiver_->Join();
    }
    connection_.CloseServerConnection();
}

ReceiveThread::End ServerSession::HowEnded() const {
    return receiver_ ? receiver_->HowEnded() : ReceiveThread::End::Running;
}

}  // namespace recorder
