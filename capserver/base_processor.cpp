/*
 * Dispatches the data server's client messages: OnMessage stores the message's client in
 * currentClient_, hands start, stop and pause to the virtual operations, adds or removes the
 * client's entry on join and gone, then clears currentClient_. The operations find their entry
 * through CurrentEntry, which matches the raw pointer under clientsMutex_, so they act only while
 * a message is being handled.
 */
#include "capserver/base_processor.h"

#include <algorithm>

namespace capserver {

bool BaseProcessor::OnMessage(int kind, void* p1, int p2) {
    switch (kind) {
    case common::MSG_CLIENT_START:
    case common::MSG_CLIENT_STOP:
    case common::MSG_CLIENT_PAUSE:
    case common::MSG_CLIENT_JOIN:
    case common::MSG_CLIENT_GONE:
        currentClient_ = static_cast<Client*>(p1);
        break;
    default:
        return true;  // MSG_STATION_GONE and unknown kinds: nothing to do
    }
    // A null p1 ends the message here, so no entry is ever made for a null client.
    if (currentClient_ == nullptr) return true;

    switch (kind) {
    case common::MSG_CLIENT_START:
        OnClientStart();
        break;
    case common::MSG_CLIENT_STOP:
        OnClientStop();
        break;
    case common::MSG_CLIENT_PAUSE:
        OnClientPauseToggle();
        break;
    case common::MSG_CLIENT_JOIN:
        // A repeated Register keeps the one entry: two entries would send
        // every frame twice.
        if (!CurrentEntry()) {
            // ClientOf takes a shared reference, so the entry keeps the client alive after its
            // connection thread lets go.
            auto entry = std::make_shared<SpecData>(ClientOf(p1));
            std::lock_guard lock(clientsMutex_);
            clients_.push_back(std::move(entry));
        }
        break;
    case common::MSG_CLIENT_GONE: {
        std::shared_ptr<SpecData> removed;  // released outside the lock
        // Declared after removed, the lock is released first, so the client's destructor never
        // runs under clientsMutex_.
        std::lock_guard lock(clientsMutex_);
        auto it = std::find_if(clients_.begin(), clients_.end(),
                               [&](const auto& entry) { return entry->client.get() == currentClient_; });
        if (it != clients_.end()) {
            removed = std::move(*it);
            clients_.erase(it);
        }
        break;
    }
    }
    // Once this is null, later calls to the operations match no entry and do nothing.
    currentClient_ = nullptr;
    return true;
}

void BaseProcessor::OnClientStart() {
    if (auto entry = CurrentEntry()) entry->clock.Start();
}

void BaseProcessor::OnClientPauseToggle() {
    if (auto entry = CurrentEntry()) entry->clock.PauseToggle();
}

void BaseProcessor::OnClientStop() {
    if (auto entry = CurrentEntry()) {
        entry->client->ShutdownSend();
        entry->clock.Stop();
    }
}

// A copy made under the lock, so callers walk it without holding clientsMutex_.
std::vector<std::shared_ptr<SpecData>> BaseProcessor::Clients() const {
    std::lock_guard lock(clientsMutex_);
    return clients_;
}

std::shared_ptr<Client> BaseProcessor::ClientOf(void* p1) {
    return p1 == nullptr ? nullptr : static_cast<Client*>(p1)->shared_from_this();
}

std::shared_ptr<SpecData> BaseProcessor::CurrentEntry() const {
    std::lock_guard lock(clientsMutex_);
    for (const auto& entry : clients_) {
        if (entry->client.get() == currentClient_) return entry;
    }
    return nullptr;
}

}  // namespace capserver
