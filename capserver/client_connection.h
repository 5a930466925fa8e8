#pragma once
// ClientConnection: a registered client as the writer filter sees it
// (IClientConnection, writer_socket_sink.h), over the shared Client. It
// checks that each record is whole and of a kind the writer may write, and
// posts it to the client, so it goes out whole through the client's one
// ordered write path, in order with the screen frames.
//
// Detach lets go of the Client (its socket can then close) while the writer
// may still hold this object; every later write fails.
//
// Threads: any. Reference counted: made with one reference, deleted by the
// last Release.

#include <atomic>
#include <memory>
#include <mutex>

#include "capserver/client.h"
#include "capserver/writer_socket_sink.h"

namespace capserver {

class ClientConnection final : public IClientConnection {
public:
    explicit ClientConnection(std::shared_ptr<Client> client) : client_(std::move(client)) {}

    platform::com::HRESULT QueryInterface(const platform::com::IID& iid, void** object) override;
    uint32_t AddRef() override { return ++references_; }
    uint32_t Release() override;

    bool WriteRecord(std::span<const uint8_t> head, std::span<const uint8_t> body) override;
    bool IsOpen() override;

    void Detach();

    // True when head and body form one whole record the writer may write.
    static bool IsWholeWriterRecord(std::span<const uint8_t> head, std::span<const uint8_t> body);

private:
    ~ClientConnection() = default;
    std::shared_ptr<Client> Current();

    std::atomic<uint32_t> references_{1};
    std::mutex mutex_;
    std::shared_ptr<Client> client_;
};

}  // namespace capserver
