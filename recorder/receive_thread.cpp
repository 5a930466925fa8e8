#include "recorder/receive_thread.h"

#include "platform/base/tick.h"

namespace recorder {
namespace {

// How often WaitForEnd looks at the thread.
constexpr uint32_t kWaitStepMs = 10;

// A camera frame as a record of type 0: its rectangle, size and payload.
common::tagINDEX CameraRecord(const common::FrameMessage& message) {
    common::tagINDEX record;
    record.type = 0;
    record.size = static_cast<uint32_t>(message.payload.size());
    record.rect = message.rect;
    record.data = const_cast<uint8_t*>(message.payload.data());
    return record;
}

}  // namespace

ReceiveThread::ReceiveThread(std::unique_ptr<common::StreamSource> source, ScreenRecording& recording,
                             uint32_t maxScreenPayload, Hooks hooks, common::LogFile* log)
    : source_(std::move(source)),
      recording_(recording),
      maxScreenPayload_(maxScreenPayload),
      hooks_(std::move(hooks)),
      log_(log) {}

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

ReceiveThread::End ReceiveThread::Lost() {
    // The stream cannot be followed any further: what has been recorded so
    // far is kept. The owner learns of it before the file is finalised, so
    // that no command of its can run the camera graphs again meanwhile.
    if (hooks_.connectionLost) hooks_.connectionLost();
    recording_.Finalise();
    return End::ConnectionLost;
}

ReceiveThread::End ReceiveThread::StreamEnded(End normal) {
    if (endExpected_.load()) return normal;
    // The server has cut this recorder off (or gone away) while it was still
    // recording: that ends the recording as a lost connection does, with a
    // trace.
    if (log_) log_->Write("the capture server ended the stream before the stop");
    return Lost();
}

void ReceiveThread::Skipped(const common::FrameMessage& message) {
    int kind = 0;
    const char* what = "a screen frame";
    uint32_t limit = maxScreenPayload_;
    if (message.type == common::ServerMessage::CameraFrame) {
        kind = 1;
        what = "a camera frame";
        limit = common::frame_stream::kMaxCameraPayload;
    } else if (message.type == common::ServerMessage::AudioBlock) {
        kind = 2;
        what = "an audio block";
        limit = common::frame_stream::kAudioBlockBytes;
    }
    if (skipLogged_[kind]) return;
    skipLogged_[kind] = true;
    if (log_) log_->Write("skipped %s of %u bytes, more than the %u it may have", what, message.skippedSize, limit);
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
            end = StreamEnded(End::StreamClosed);
            break;
        case common::ProtocolReader::Status::Lost:
            end = Lost();
            break;
        case common::ProtocolReader::Status::Skipped:
            Skipped(message);
            break;
        case common::ProtocolReader::Status::Message:
            switch (message.type) {
            case common::ServerMessage::ScreenFrame:
                if (!recordingFailed_ && !recording_.Append(message.record)) {
                    recordingFailed_ = true;
                    if (hooks_.recordingFailed) hooks_.recordingFailed();
                }
                if (hooks_.previewScreenFrame) hooks_.previewScreenFrame(message.record);
                break;
            case common::ServerMessage::CameraFrame:
                if (hooks_.previewCameraFrame) hooks_.previewCameraFrame(CameraRecord(message));
                break;
            case common::ServerMessage::AudioBlock:
                if (hooks_.playAudio) hooks_.playAudio(message.payload);
                break;
            case common::ServerMessage::EndOfStream:
                end = StreamEnded(End::EndOfStream);
                break;
            default:
                break;
            }
            break;
        }
    }
    end_.store(end);
    ended_.Set();
}

}  // namespace recorder
