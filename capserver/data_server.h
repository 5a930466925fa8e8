#pragma once
// DataServer: the capture server's TCP front. It listens (see
// ServerSettings: loopback unless configured), accepts clients, reads their
// one-byte commands, answers Register and KeepAlive, and turns the other
// commands of a registered client into broadcasts on the message station it
// is, so that the processors learn who registered, started, paused, stopped
// or left. It sends no frames: the screen processor writes to the clients
// that these broadcasts hand it.
//
// Commands (the first byte of each received chunk; the rest of the chunk is
// ignored, so "01 05" arriving together is a Register only):
//   0x01 Register     answer 0x06, then MSG_CLIENT_JOIN (first time only;
//                     a repeated Register is answered and nothing more)
//   0x03 Stop         MSG_CLIENT_STOP   } only from a registered client;
//   0x04 PauseToggle  MSG_CLIENT_PAUSE  } from any other connection the
//   0x05 Start        MSG_CLIENT_START  } command is ignored
//   0x08 KeepAlive    answer 0x07
//   anything else     ignored; the connection stays open
// When a registered client's connection ends, MSG_CLIENT_GONE follows.
// Every broadcast has p1 = the Client (alive for the broadcast; a receiver
// that keeps it takes its own reference with shared_from_this) and p2 = 0.
//
// Threads: one accept thread per listening socket, one connection thread per
// client (each Client also has its writer thread). Every broadcast of the
// server runs on a connection thread inside the connection lock, which
// serialises them. A connection's answer is handed to its Client before its
// broadcast (so it reaches the client ahead of every frame), and its next
// command is read only after the broadcast, so a client that sends Start
// after reading its Ack is already known.
// Start, Stop and the destructor belong to one owning thread.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "capserver/client.h"
#include "capserver/server_settings.h"
#include "common/cmsgstation/cmsg_station.h"
#include "common/server_message.h"

namespace capserver {

class DataServer : public common::CMsgStation {
public:
    static constexpr const char* kService = common::frame_stream::kDefaultService;
    static constexpr size_t kDefaultMaxConnections = 64;
    static constexpr int kBacklog = 7;
    static constexpr size_t kReceiveSize = 4096;

    struct Options {
        ServerSettings settings;
        // Connections served at once; further ones are refused and logged.
        size_t maxConnections = kDefaultMaxConnections;
        Client::Limits clientLimits;
    };

    // Settings from the environment (ServerSettings::FromEnvironment).
    DataServer();
    explicit DataServer(Options options);
    // Stop, then the station's goodbye (MSG_STATION_GONE) to the receivers,
    // which must still exist.
    ~DataServer() override;

    // Resolves the configured addresses with `service`, binds, listens and
    // starts the accept threads. On any failure logs the reason, undoes what
    // it made (Stop) and returns false. Once per Stop.
    bool Start(const char* service);
    // Ends every thread in order: the accept threads (listening sockets
    // closed), then every connection (cut off; registered ones broadcast
    // MSG_CLIENT_GONE) and its thread. Safe to call repeatedly.
    void Stop();

    // The ports bound by Start, in listening order ("0" picks free ones).
    std::vector<uint16_t> LocalPorts() const;
    // Connections whose threads still run.
    size_t ConnectionCount() const;

private:
    struct Connection {
        std::shared_ptr<Client> client;  // reset by the thread as it ends
        std::thread thread;
        bool finished = false;
    };

    void AcceptThread(int listenFd);
    void ConnectionThread(Connection* connection);
    void HandleCommand(Client& client, uint8_t byte, bool& registered);
    void BroadcastLocked(int kind, Client& client);
    // Starts serving an accepted socket; false (socket closed) when the
    // thread cannot be made.
    bool StartConnection(int fd, std::string peer);
    // Joins connection threads that have ended.
    void ReapFinished();
    bool WaitForStop(int timeoutMs) const;

    const Options options_;

    std::vector<int> listeners_;
    std::vector<std::thread> acceptThreads_;
    int wakeFd_ = -1;  // eventfd signalled by Stop to end the accept threads

    std::mutex admitMutex_;      // the accept threads' cap check and start
    std::mutex connectionLock_;  // around every broadcast (then the station lock)

    mutable std::mutex connectionsMutex_;  // guards connections_ and Connection fields
    std::list<std::unique_ptr<Connection>> connections_;
};

}  // namespace capserver
