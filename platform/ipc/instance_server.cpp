/*
 * Accepts connections on the listening descriptor whenever the loop reports it readable, and keeps
 * each admitted peer in peers_ under a fresh id, with its own read watch and deadline timer. Bytes
 * collect in the peer's message until the peer closes its end; the whole text then goes to
 * onMessage_. Loop callbacks capture only the id, never a Peer reference, so each handler looks
 * the peer up again and does nothing once it has been erased. ClosePeer alone undoes a peer's
 * watch and timer; DropPeer also counts the peer.
 */
#include "platform/ipc/instance_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/debug_output.h"
#include "platform/ipc/single_instance.h"

namespace platform::ipc {
namespace {

// A failed credential query counts the same as a foreign user, so that peer is dropped.
bool SameUser(int socket) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           credentials.uid == geteuid();
}

}  // namespace

InstanceServer::InstanceServer(int listenFd, EventLoop& loop, std::function<void(const std::string&)> onMessage)
    : loop_(loop), listenFd_(listenFd), onMessage_(std::move(onMessage)) {
    listenWatch_ = loop_.WatchDescriptor(listenFd_, [this] { AcceptAll(); });
}

InstanceServer::~InstanceServer() {
    loop_.UnwatchDescriptor(listenWatch_);
    while (!peers_.empty()) ClosePeer(peers_.begin()->first);
}

void InstanceServer::AcceptAll() {
    for (;;) {
        FileDescriptor socket(accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!socket.Valid()) return;  // EAGAIN: none left; anything else: try at the next wake
        if (!SameUser(socket.Get())) {
            ++dropped_;
            DebugOutput("single instance: dropped a peer of another user");
            continue;
        }
        if (peers_.size() >= kMaxPeers) {
            ++dropped_;
            DebugOutput("single instance: dropped a peer beyond the limit");
            continue;
        }
        // Ids only grow, so a late callback for a closed peer can never land on a newer peer that
        // reuses its number.
        const uint64_t id = nextPeer_++;
        Peer& peer = peers_[id];
        peer.socket = std::move(socket);
        peer.watch = loop_.WatchDescriptor(peer.socket.Get(), [this, id] { ReadPeer(id); });
        peer.deadline = loop_.StartTimer(kDeadlineMs, [this, id] {
            DebugOutput("single instance: dropped a peer that did not finish in time");
            DropPeer(id);
        });
    }
}

void InstanceServer::ReadPeer(uint64_t id) {
    const auto it = peers_.find(id);
    if (it == peers_.end()) return;
    Peer& peer = it->second;
    char buffer[1024];
    for (;;) {
        const ssize_t got = recv(peer.socket.Get(), buffer, sizeof buffer, 0);
        if (got > 0) {
            peer.message.append(buffer, static_cast<size_t>(got));
            if (peer.message.size() > SingleInstance::kMaxMessage) {
                DebugOutput("single instance: dropped a peer that sent too much");
                DropPeer(id);
                return;
            }
            continue;
        }
        if (got == 0) {
            // The peer's end: its message is complete.
            const std::string message = std::move(peer.message);
            // The message is moved out first because erasing the peer destroys it. The peer is
            // closed before the callback, so a handler that re-enters or destroys the server finds
            // no peer left to touch.
            ClosePeer(id);
            onMessage_(message);
            return;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) DropPeer(id);
        return;
    }
}

void InstanceServer::ClosePeer(uint64_t id) {
    const auto it = peers_.find(id);
    if (it == peers_.end()) return;
    loop_.UnwatchDescriptor(it->second.watch);
    loop_.StopTimer(it->second.deadline);
    peers_.erase(it);
}

void InstanceServer::DropPeer(uint64_t id) {
    ++dropped_;
    ClosePeer(id);
}

}  // namespace platform::ipc
