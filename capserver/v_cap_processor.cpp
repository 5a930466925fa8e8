#include "capserver/v_cap_processor.h"

#include "platform/com/create_instance.h"
#include "platform/media/media_device.h"

namespace capserver {

using platform::com::ComPtr;
using platform::com::HRESULT;

VCapProcessor::VCapProcessor() = default;

VCapProcessor::~VCapProcessor() {
    // The camera's thread ends before the writer and the clients go.
    if (control_) control_->Stop();
    control_.reset();
    sink_.Reset();
    for (auto& [client, connection] : handed_) connection->Detach();
    handed_.clear();
}

HRESULT VCapProcessor::BuildGraph() {
    // The controls of a graph without filters accept every call and do
    // nothing, which is what the processor runs on without a camera.
    control_ = std::make_unique<platform::FilterGraph>();
    platform::FilterGraph& built = *control_;

    const std::vector<platform::MediaDevice> cameras = platform::SystemDeviceEnumerator().VideoInputDevices();
    if (cameras.empty()) return kNoVideoDevice;
    if (const HRESULT added = built.AddSourceFilter(cameras.front()); added < 0) return added;

    ComPtr<platform::IBaseFilter> writer;
    if (const HRESULT created = platform::com::CoCreateInstance(CLSID_WriterFilter, nullptr, platform::IID_IBaseFilter,
                                                                writer.PutVoid());
        created < 0) {
        return created;
    }
    if (const HRESULT added = built.AddFilter(writer.Get()); added < 0) return added;
    ComPtr<IWriterSocketSink> sink;
    if (const HRESULT found = writer.As(IID_IWriterSocketSink, sink); found < 0) return found;
    sink_ = std::move(sink);
    return built.RenderStream(writer.Get());
}

bool VCapProcessor::OnMessage(int kind, void* p1, int p2) {
    Client* client = static_cast<Client*>(p1);
    BaseProcessor::OnMessage(kind, p1, p2);
    if (!client) return true;
    if (kind == common::MSG_CLIENT_JOIN && sink_ && !handed_.contains(client)) {
        // The base has appended the entry; the Ack went out before the
        // broadcast, so the writer's first record follows it.
        auto connection = ComPtr<ClientConnection>::Attach(new ClientConnection(ClientOf(p1)));
        handed_.emplace(client, connection);
        sink_->AddClientSocket(connection.Get());
    } else if (kind == common::MSG_CLIENT_GONE) {
        if (auto it = handed_.find(client); it != handed_.end()) {
            it->second->Detach();
            handed_.erase(it);
        }
    }
    return true;
}

void VCapProcessor::OnClientStart() {
    BaseProcessor::OnClientStart();
    if (control_) control_->Run();
}

void VCapProcessor::OnClientPauseToggle() {
    BaseProcessor::OnClientPauseToggle();
    if (control_) control_->Pause();
}

void VCapProcessor::OnClientStop() {
    BaseProcessor::OnClientStop();
    if (control_) control_->Stop();
}

}  // namespace capserver
