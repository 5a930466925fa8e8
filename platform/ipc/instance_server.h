#pragma once
// InstanceServer: the first instance's side of SingleInstance. It accepts
// later instances on the listening socket from the given loop and hands
// each one's message, read to its end, to `onMessage`.
//
// A peer is served only when it runs as this process's user (SO_PEERCRED).
// Reads never block the loop; a peer is dropped when it sends more than
// SingleInstance::kMaxMessage bytes, has not finished within kDeadlineMs
// of the installable tick, or would be one too many (kMaxPeers at once).
// Loop thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/base/file_descriptor.h"
#include "platform/ipc/event_loop.h"

namespace platform::ipc {

class InstanceServer {
public:
    static constexpr uint32_t kDeadlineMs = 2000;
    static constexpr size_t kMaxPeers = 16;

    // Serves `listenFd` (not owned) on `loop` (which must outlive it).
    InstanceServer(int listenFd, EventLoop& loop, std::function<void(const std::string& message)> onMessage);
    // Closes every peer and stops watching.
    ~InstanceServer();
    InstanceServer(const InstanceServer&) = delete;
    InstanceServer& operator=(const InstanceServer&) = delete;

    // Peers dropped so far, and peers being read now.
    uint64_t Dropped() const { return dropped_; }
    size_t PeersOpen() const { return peers_.size(); }

private:
    struct Peer {
        FileDescriptor socket;
        std::string message;
        EventLoop::Id watch = 0;
        EventLoop::Id deadline = 0;
    };

    void AcceptAll();
    void ReadPeer(uint64_t id);
    void ClosePeer(uint64_t id);
    void DropPeer(uint64_t id);

    EventLoop& loop_;
    int listenFd_;
    std::function<void(const std::string&)> onMessage_;
    EventLoop::Id listenWatch_ = 0;
    std::map<uint64_t, Peer> peers_;
    uint64_t nextPeer_ = 1;
    uint64_t dropped_ = 0;
};

}  // namespace platform::ipc
