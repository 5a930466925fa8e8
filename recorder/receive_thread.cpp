#include "recorder/receive_thread.h"

#include "common/protocol_reader.h"
#include "platform/base/tick.h"

namespace recorder {
namespace {

// How often WaitForEnd looks at the thread.
constexpr uint32_t kWaitStepMs = 10;

}  // namespace

ReceiveThread::ReceiveThread(std::unique_ptr<common::StreamSource> source, ScreenRecording& recording,
                             uint32_t maxScreenPayload, Hooks hooks)
    : source_(std::move(source)), recording_(recording), maxScreenPayload_(maxScreenPayload), hooks_(std::move(hooks)) {}

ReceiveThread::~ReceiveThread() { Join(); }

void ReceiveThread::Start() {
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
}

bool ReceiveThread::WaitForEnd(uint32_t timeoutMs) {
    const uint32_t start = platform::TickCount();
    while (!ended_.IsSet()) {
        if (platform::TickCount() - start >= timeoutMs) return false;
        platform::SleepMs(kWaitStepMs);
    }
    return true;
}

void ReceiveThread::Join() {
    if (thread_.joinable()) thread_.join();
}

void ReceiveThread::Run() {
    common::ProtocolReader::Limits limits;
    limits.maxScreenPayload = maxScreenPayload_;
    common::ProtocolReader reader(*source_, limits);
    End end = End::Running;
    while (end == End::Running) {
        platform::SleepMs(kSleepBeforeMessageMs);
        common::FrameMessage message;
        switch (reader.Next(message)) {
        case common::ProtocolReader::Status::Closed:
            end = End::StreamClosed;
            break;
        case common::ProtocolReader::Status::Lost:
            // The stream cannot be followed any further: what has been
            // recorded so far is kept.
            if (hooks_.stopCameraGraphs) hooks_.stopCameraGraphs();
            recording_.Finalise();
            if (hooks_.serverGone) hooks_.serverGone();
            end = End::ConnectionLost;
            break;
        case common::ProtocolReader::Status::Message:
            switch (message.type) {
            case common::ServerMessage::ScreenFrame:
                recording_.Append(message.record);
                break;
            case common::ServerMessage::AudioBlock:
                if (hooks_.playAudio) hooks_.playAudio(message.payload);
                break;
            case common::ServerMessage::EndOfStream:
                end = End::EndOfStream;
                break;
            default:
                break;  // camera frames: nobody previews them
            }
            break;
        }
    }
    end_.store(end);
    ended_.Set();
}

}  // namespace recorder
