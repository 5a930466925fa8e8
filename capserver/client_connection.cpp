#include "capserver/client_connection.h"

#include "common/server_message.h"
#include "platform/base/byte_order.h"

namespace capserver {

using namespace platform::com;

HRESULT ClientConnection::QueryInterface(const IID& iid, void** object) {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClientConnection) {
        AddRef();
        *object = static_cast<IClientConnection*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

uint32_t ClientConnection::Release() {
    const uint32_t left = --references_;
    if (left == 0) delete this;
    return left;
}

bool ClientConnection::IsWholeWriterRecord(std::span<const uint8_t> head, std::span<const uint8_t> body) {
    namespace fs = common::frame_stream;
    if (head.empty()) return false;
    switch (static_cast<common::ServerMessage>(head[0])) {
    case common::ServerMessage::CameraFrame:
        return head.size() == fs::kCameraFrameHeaderSize && platform::ReadLe32(head.data() + 17) == body.size() &&
               body.size() <= fs::kMaxCameraPayload;
    case common::ServerMessage::AudioBlock:
        return head.size() == fs::kAudioBlockHeaderSize && platform::ReadLe32(head.data() + 1) == body.size() &&
               body.size() <= fs::kAudioBlockBytes;
    case common::ServerMessage::EndOfStream:
        return head.size() == 1 && body.empty();
    default:
        return false;
    }
}

std::shared_ptr<Client> ClientConnection::Current() {
    std::lock_guard lock(mutex_);
    return client_;
}

bool ClientConnection::WriteRecord(std::span<const uint8_t> head, std::span<const uint8_t> body) {
    // A record that is not whole would leave the client's reader out of step
    // with the stream for good.
    if (!IsWholeWriterRecord(head, body)) return false;
    const std::shared_ptr<Client> client = Current();
    if (!client) return false;
    // The writer's bytes are copied only when they have to wait.
    Client::Body bytes(body);
    return client->Post(head, bytes);
}

bool ClientConnection::IsOpen() {
    const std::shared_ptr<Client> client = Current();
    return client && !client->IsDropped() && !client->IsSendClosed();
}

void ClientConnection::Detach() {
    std::shared_ptr<Client> released;  // let go outside the lock
    std::lock_guard lock(mutex_);
    released = std::move(client_);
}

}  // namespace capserver
