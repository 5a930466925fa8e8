// A writer filter for tests (see fake_writer_filter.h), built as a library
// and loaded through the component registry like the real one.

#include "tests/capserver/fake_writer_filter.h"

#include <atomic>
#include <mutex>

#include "capserver/writer_socket_sink.h"
#include "common/server_message.h"
#include "platform/base/byte_order.h"
#include "platform/com/library_class_object.h"
#include "platform/media/base_filter.h"

namespace {

using namespace platform::com;
using capserver::IClientConnection;

// One object answers all four interfaces and keeps its state under mutex_. Each client it holds
// carries a reference taken in AddClientSocket, which ForgetClosed or Reset gives back.
class FakeWriter final : public platform::IBaseFilter,
                         public platform::IVideoSampleSink,
                         public capserver::IWriterSocketSink,
                         public capserver_test::IFakeWriterProbe {
public:
    // A null out-pointer gives E_POINTER; an unknown IID clears *object and gives E_NOINTERFACE.
    // The sink branch compares with SinkIid(), so after AnswerSinkAs(x) a query for
    // IID_IWriterSocketSink fails, unless x is also that IID or one of the other three.
    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == platform::IID_IBaseFilter) {
            *object = static_cast<platform::IBaseFilter*>(this);
        } else if (iid == platform::IID_IVideoSampleSink) {
            *object = static_cast<platform::IVideoSampleSink*>(this);
        } else if (iid == SinkIid()) {
            *object = static_cast<capserver::IWriterSocketSink*>(this);
        } else if (iid == capserver_test::IID_IFakeWriterProbe) {
            *object = static_cast<capserver_test::IFakeWriterProbe*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        return S_OK;
    }
    // The one writer lives as long as the library.
    uint32_t AddRef() override { return 2; }
    // Neither AddRef nor Release counts anything, so no release ever deletes the writer.
    uint32_t Release() override { return 1; }

    // The one-byte EndOfStream record has an empty payload. Clients stay held after Stop, and
    // running_ = false keeps ReceiveVideo from writing to them until Run.
    HRESULT Stop() override {
        std::lock_guard lock(mutex_);
        events_.push_back("Stop");
        running_ = false;
        const uint8_t end = static_cast<uint8_t>(common::ServerMessage::EndOfStream);
        for (IClientConnection* client : clients_) client->WriteRecord({&end, 1}, {});
        return S_OK;
    }
    // Pause only stops the writing of pictures; unlike Stop, it sends no record to clients.
    HRESULT Pause() override {
        std::lock_guard lock(mutex_);
        events_.push_back("Pause");
        running_ = false;
        return S_OK;
    }
    HRESULT Run() override {
        std::lock_guard lock(mutex_);
        events_.push_back("Run");
        running_ = true;
        return S_OK;
    }

    // Pictures arriving while not running are dropped before samples_ counts them, so the audio
    // rhythm counts running pictures only.
    HRESULT ReceiveVideo(const platform::VideoSample& sample) override {
        std::lock_guard lock(mutex_);
        if (!running_) return S_OK;
        ++samples_;
        // The header is the type byte followed by five little-endian uint32 at offsets 1, 5, 9, 13
        // and 17: zero, zero, width, height and payload length (always 64).
        uint8_t head[common::frame_stream::kCameraFrameHeaderSize];
        head[0] = static_cast<uint8_t>(common::ServerMessage::CameraFrame);
        platform::WriteLe32(head + 1, 0);
        platform::WriteLe32(head + 5, 0);
        platform::WriteLe32(head + 9, static_cast<uint32_t>(sample.width));
        platform::WriteLe32(head + 13, static_cast<uint32_t>(sample.height));
        const std::vector<uint8_t> payload(sample.bits, sample.bits + 64);
        platform::WriteLe32(head + 17, static_cast<uint32_t>(payload.size()));
        std::vector<uint8_t> audio;
        // On the 3rd, 6th and later pictures, samples_ % 3 == 0, and the block is filled with the
        // low byte of samples_; for example, picture 3 gives a block of 3s. Otherwise audio stays
        // empty and only the camera frame is written.
        if (samples_ % 3 == 0) audio.assign(common::frame_stream::kAudioBlockBytes, static_cast<uint8_t>(samples_));
        uint8_t audioHead[common::frame_stream::kAudioBlockHeaderSize] = {
            static_cast<uint8_t>(common::ServerMessage::AudioBlock)};
        platform::WriteLe32(audioHead + 1, static_cast<uint32_t>(audio.size()));
        // Closed connections are released and dropped before the loop, so no record is written to
        // a client whose IsOpen is false.
        ForgetClosed();
        for (IClientConnection* client : clients_) {
            client->WriteRecord(head, payload);
            if (!audio.empty()) client->WriteRecord(audioHead, audio);
        }
        return S_OK;
    }

    // The null check comes before the lock. serials_ counts hand-overs since the last Reset, so
    // the first client gets 1. The record is an audio header of length 4 followed by that serial
    // as little-endian uint32.
    HRESULT AddClientSocket(IClientConnection* client) override {
        if (!client) return E_POINTER;
        std::lock_guard lock(mutex_);
        events_.push_back("Add");
        client->AddRef();
        clients_.push_back(client);
        uint8_t head[common::frame_stream::kAudioBlockHeaderSize] = {
            static_cast<uint8_t>(common::ServerMessage::AudioBlock)};
        platform::WriteLe32(head + 1, 4);
        uint8_t serial[4];
        platform::WriteLe32(serial, static_cast<uint32_t>(++serials_));
        client->WriteRecord(head, serial);
        return S_OK;
    }

    std::vector<std::string> Events() override {
        std::lock_guard lock(mutex_);
        return events_;
    }
    int Creations() override { return creations_.load(); }
    // Each held client is released once here. The creation count, the serials and the sink IID
    // start over as well.
    void Reset() override {
        std::lock_guard lock(mutex_);
        events_.clear();
        for (IClientConnection* client : clients_) client->Release();
        clients_.clear();
        samples_ = 0;
        serials_ = 0;
        running_ = false;
        creations_.store(0);
        sinkIid_ = capserver::IID_IWriterSocketSink;
    }
    void AnswerSinkAs(const IID& iid) override {
        std::lock_guard lock(mutex_);
        sinkIid_ = iid;
    }

    // This is called without the lock; creations_ is atomic for that reason.
    void Created() { ++creations_; }

private:
    IID SinkIid() {
        std::lock_guard lock(mutex_);
        return sinkIid_;
    }
    // The caller must hold mutex_. Each closed client is released exactly once as erase_if removes
    // it.
    void ForgetClosed() {
        std::erase_if(clients_, [](IClientConnection* client) {
            if (client->IsOpen()) return false;
            client->Release();
            return true;
        });
    }

    std::mutex mutex_;
    std::vector<std::string> events_;
    std::vector<IClientConnection*> clients_;
    bool running_ = false;
    int samples_ = 0;
    int serials_ = 0;
    std::atomic<int> creations_{0};
    IID sinkIid_ = capserver::IID_IWriterSocketSink;
};

// The function-local static is built on the first call, and C++ makes that first construction
// thread-safe.
FakeWriter& Writer() {
    static auto* writer = new FakeWriter();  // never destroyed: the process may still hold it at exit
    return *writer;
}

// A creation is counted even when QueryInterface then refuses the IID.
HRESULT CreateWriter(const IID& iid, void** object) {
    Writer().Created();
    return Writer().QueryInterface(iid, object);
}

LibraryClassObject g_classObject(capserver::CLSID_WriterFilter, CreateWriter);

}  // namespace

// C linkage and default visibility export this name unmangled, so a loader can look it up in the
// library.
extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid,
                                                                             void** object) {
    return ServeClassObject(g_classObject, clsid, iid, object);
}
