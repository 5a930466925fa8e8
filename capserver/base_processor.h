#pragma once
// BaseProcessor: a receiver of the data server's station that keeps one
// entry (SpecData) per registered client, in order of registration, and acts
// on the client messages:
//   MSG_CLIENT_JOIN   append an entry with a new clock (not started); a
//                     client that already has one gets no second entry
//   MSG_CLIENT_START  OnClientStart: that client's clock starts or resumes
//   MSG_CLIENT_PAUSE  OnClientPauseToggle: that clock pauses or resumes
//   MSG_CLIENT_STOP   OnClientStop: the client's sending side is closed once
//                     what was posted to it is out, then its clock stops
//   MSG_CLIENT_GONE   the entry is removed; with the last holder gone the
//                     client's socket closes
// Any other kind (MSG_STATION_GONE included) does nothing. OnMessage always
// returns true and reaches the three client operations through their
// virtual slots, so a subclass's overrides run.
//
// Threads: OnMessage and the client operations run on the data server's
// connection threads, one at a time (connection lock, then station lock).
// Clients() may be called from any thread: it returns a snapshot, so a walk
// of it never overlaps a change of the list.

#include <memory>
#include <mutex>
#include <vector>

#include "capserver/client.h"
#include "capserver/per_client_data.h"
#include "common/cmsgreceiver/cmsg_receiver.h"

namespace capserver {

class BaseProcessor : public common::CMsgReceiver {
public:
    BaseProcessor() = default;
    // Frees the list; clients still held elsewhere live on.
    ~BaseProcessor() override = default;

    bool OnMessage(int kind, void* p1, int p2) override;

    // The client operations, on the client of the message being handled.
    // Without an entry for it they do nothing.
    virtual void OnClientStart();
    virtual void OnClientPauseToggle();
    virtual void OnClientStop();

    // The entries as they are now, in order of registration.
    std::vector<std::shared_ptr<SpecData>> Clients() const;

    // The shared client that a client message's p1 names; a processor that
    // keeps the client (a camera writer) holds this reference.
    static std::shared_ptr<Client> ClientOf(void* p1);

protected:
    // The client of the message being handled (null outside OnMessage).
    Client* CurrentClient() const { return currentClient_; }
    // Its entry, or null.
    std::shared_ptr<SpecData> CurrentEntry() const;

private:
    mutable std::mutex clientsMutex_;  // guards clients_ against snapshots
    std::vector<std::shared_ptr<SpecData>> clients_;
    Client* currentClient_ = nullptr;  // connection threads only, one at a time
};

}  // namespace capserver
