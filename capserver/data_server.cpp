#include "capserver/data_server.h"

#include <netdb.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "common/client_command.h"
#include "common/log_file.h"
#include "common/server_message.h"

namespace capserver {
namespace {

common::LogFile& Log() { return *common::LogFile::Instance(); }

// Accept failures that say something about one connection attempt or a
// passing shortage, not about the listening socket.
bool IsTransientAcceptError(int error) {
    switch (error) {
    case ECONNABORTED:
    case EPROTO:
    case EPERM:
    case ENETDOWN:
    case ENETUNREACH:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENONET:
    case ENOPROTOOPT:
    case EOPNOTSUPP:
    case ETIMEDOUT:
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
        return true;
    default:
        return false;
    }
}

bool IsShortage(int error) { return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM; }

struct AddressList {
    addrinfo* head = nullptr;
    ~AddressList() {
        if (head) ::freeaddrinfo(head);
    }
};

}  // namespace

DataServer::DataServer() : DataServer(Options{ServerSettings::FromEnvironment()}) {}

DataServer::DataServer(Options options) : options_(std::move(options)) {}

DataServer::~DataServer() { Stop(); }

bool DataServer::Start(const char* service) {
    if (!listeners_.empty() || wakeFd_ >= 0) return false;
    // Sends use MSG_NOSIGNAL; ignoring the signal as well keeps any other
    // write to a vanished peer from ending the server.
    ::signal(SIGPIPE, SIG_IGN);
    for (const std::string& entry : options_.settings.rejectedEntries) {
        Log().Write("ignored setting entry that is not an address: %s", entry.c_str());
    }

    for (const std::string& address : options_.settings.listenAddresses) {
        addrinfo hints{};
        hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_protocol = IPPROTO_TCP;
        AddressList list;
        if (::getaddrinfo(address.c_str(), service, &hints, &list.head) != 0) {
            Log().Write("getaddrinfo failed!");
            Stop();
            return false;
        }
        if (list.head == nullptr) {
            Log().Write("Unable to resolve interface!");
            Stop();
            return false;
        }
        for (addrinfo* at = list.head; at != nullptr; at = at->ai_next) {
            const int fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, at->ai_protocol);
            if (fd < 0) {
                Log().Write("socket failed: %d", errno);
                Stop();
                return false;
            }
            listeners_.push_back(fd);
            // A restarted server must not wait for the old connections'
            // TIME_WAIT to pass; a port held by a listening program still
            // fails to bind.
            const int on = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            if (at->ai_family == AF_INET6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
            if (::bind(fd, at->ai_addr, at->ai_addrlen) != 0) {
                Log().Write("socket bind failed: %d", errno);
                Stop();
                return false;
            }
            if (at->ai_socktype == SOCK_STREAM && ::listen(fd, kBacklog) != 0) {
                Log().Write("listen failed: %d", errno);
                Stop();
                return false;
            }
        }
    }

    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) {
        Log().Write("eventfd failed: %d", errno);
        Stop();
        return false;
    }
    for (int fd : listeners_) {
        try {
            acceptThreads_.emplace_back([this, fd] { AcceptThread(fd); });
        } catch (const std::system_error& error) {
            Log().Write("CreateThread failed: %d", error.code().value());
            Stop();
            return false;
        }
    }
    return true;
}

void DataServer::Stop() {
    // 1. Listeners: no connection is added after this.
    if (wakeFd_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
    }
    for (std::thread& thread : acceptThreads_) thread.join();
    acceptThreads_.clear();
    for (int fd : listeners_) ::close(fd);
    listeners_.clear();

    // 2. Connections: cut every client off, so its thread's receive ends,
    // and wait for the thread, whose goodbye broadcast reaches processors
    // that still exist.
    std::list<std::unique_ptr<Connection>> ending;
    {
        std::lock_guard lock(connectionsMutex_);
        ending.swap(connections_);
        for (const auto& connection : ending) {
            if (connection->client) connection->client->Drop();
        }
    }
    for (const auto& connection : ending) connection->thread.join();
    ending.clear();

    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
        wakeFd_ = -1;
    }
}

std::vector<uint16_t> DataServer::LocalPorts() const {
    std::vector<uint16_t> ports;
    for (int fd : listeners_) {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) continue;
        if (address.ss_family == AF_INET) {
            ports.push_back(ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port));
        } else if (address.ss_family == AF_INET6) {
            ports.push_back(ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port));
        }
    }
    return ports;
}

size_t DataServer::ConnectionCount() const {
    std::lock_guard lock(connectionsMutex_);
    size_t live = 0;
    for (const auto& connection : connections_) live += connection->finished ? 0 : 1;
    return live;
}

bool DataServer::WaitForStop(int timeoutMs) const {
    pollfd wake{wakeFd_, POLLIN, 0};
    return ::poll(&wake, 1, timeoutMs) > 0;
}

void DataServer::AcceptThread(int listenFd) {
    pthread_setname_np(pthread_self(), "orv-accept");
    int type = 0;
    socklen_t typeLength = sizeof type;
    if (::getsockopt(listenFd, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0) {
        Log().Write("getsockopt(SO_TYPE) failed: %d", errno);
        return;
    }
    for (;;) {
        pollfd ready[2] = {{listenFd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (::poll(ready, 2, -1) < 0) {
            if (errno == EINTR) continue;
            Log().Write("accept failed%d", errno);
            return;
        }
        if (ready[1].revents != 0) return;

        sockaddr_storage address{};
        socklen_t length = sizeof address;
        const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            if (error == EINTR || error == EAGAIN || error == EWOULDBLOCK) continue;
            Log().Write("accept failed%d", error);
            if (!IsTransientAcceptError(error)) return;
            // Out of descriptors or memory: give the system a moment
            // instead of spinning on the same failure; Stop still ends the
            // wait at once.
            if (IsShortage(error) && WaitForStop(100)) return;
            continue;
        }

        char host[1025] = {};
        char port[32] = {};
        const int named = ::getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, port,
                                        sizeof port, NI_NUMERICHOST | NI_NUMERICSERV);
        if (named != 0) {
            Log().Write("getnameinfo failed: %d\n", named);
            ::close(fd);
            continue;
        }
        if (!options_.settings.IsPeerAllowed(reinterpret_cast<sockaddr*>(&address))) {
            Log().Write("Refused connection from host %s and port %s\n", host, port);
            ::close(fd);
            continue;
        }
        // Several accept threads share the cap: the count and the start of
        // the connection happen as one step.
        std::lock_guard admit(admitMutex_);
        ReapFinished();
        if (ConnectionCount() >= options_.maxConnections) {
            Log().Write("Too many connections, refused host %s and port %s\n", host, port);
            ::close(fd);
            continue;
        }
        if (!StartConnection(fd, std::string(host) + ":" + port)) continue;
        Log().Write("Accepted connection from host %s and port %s\n", host, port);
    }
}

bool DataServer::StartConnection(int fd, std::string peer) {
    // Every write is a whole record; holding back its last, short segment
    // until the peer acknowledges the rest (Nagle) would only delay frames.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    auto connection = std::make_unique<Connection>();
    try {
        connection->client = std::make_shared<Client>(fd, std::move(peer), options_.clientLimits);
    } catch (const std::system_error& error) {
        Log().Write("CreateThread failed: %d", error.code().value());
        ::close(fd);
        return false;
    }
    Connection* raw = connection.get();
    std::lock_guard lock(connectionsMutex_);
    try {
        raw->thread = std::thread([this, raw] { ConnectionThread(raw); });
    } catch (const std::system_error& error) {
        Log().Write("CreateThread failed: %d", error.code().value());
        return false;  // the client (and with it the socket) goes here
    }
    connections_.push_back(std::move(connection));
    return true;
}

void DataServer::ReapFinished() {
    std::list<std::unique_ptr<Connection>> ended;
    {
        std::lock_guard lock(connectionsMutex_);
        for (auto it = connections_.begin(); it != connections_.end();) {
            if ((*it)->finished) {
                ended.push_back(std::move(*it));
                it = connections_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& connection : ended) connection->thread.join();
}

void DataServer::ConnectionThread(Connection* connection) {
    pthread_setname_np(pthread_self(), "orv-conn");
    std::shared_ptr<Client> client;
    {
        std::lock_guard lock(connectionsMutex_);
        client = connection->client;
    }
    bool registered = false;
    uint8_t buffer[kReceiveSize];
    for (;;) {
        const ssize_t received = ::recv(client->Socket(), buffer, sizeof buffer, 0);
        if (received < 0) {
            const int error = errno;
            if (error == EINTR) continue;
            if (error != ECONNRESET && error != ECONNABORTED && !client->IsDropped()) {
                Log().Write("recv failed%d", error);
            }
            break;
        }
        if (received == 0) break;  // the client closed its sending side (or was cut off)
        // Only the first byte of a chunk counts: commands that arrive
        // together are one.
        HandleCommand(*client, buffer[0], registered);
    }
    if (registered) BroadcastLocked(common::MSG_CLIENT_GONE, *client);
    client->ShutdownSend();
    std::shared_ptr<Client> last;
    {
        std::lock_guard lock(connectionsMutex_);
        last = std::move(connection->client);
        connection->finished = true;
    }
    client.reset();
    // Whoever lets go last closes the socket; often that is here.
    last.reset();
}

void DataServer::HandleCommand(Client& client, uint8_t byte, bool& registered) {
    const auto command = common::ToClientCommand(byte);
    if (!command) return;  // ignored; the connection stays open
    switch (*command) {
    case common::ClientCommand::Register: {
        // The answer is handed over before the broadcast, so it comes ahead
        // of the first frame; this thread reads the client's next command
        // only after both.
        const uint8_t ack = static_cast<uint8_t>(common::ServerMessage::Ack);
        if (!client.Send({&ack, 1})) return;
        if (registered) return;  // answered again; the client has its entries
        registered = true;
        BroadcastLocked(common::MSG_CLIENT_JOIN, client);
        return;
    }
    case common::ClientCommand::Stop:
        if (registered) BroadcastLocked(common::MSG_CLIENT_STOP, client);
        return;
    case common::ClientCommand::PauseToggle:
        if (registered) BroadcastLocked(common::MSG_CLIENT_PAUSE, client);
        return;
    case common::ClientCommand::Start:
        if (registered) BroadcastLocked(common::MSG_CLIENT_START, client);
        return;
    case common::ClientCommand::KeepAlive: {
        const uint8_t answer = static_cast<uint8_t>(common::ServerMessage::KeepAliveAnswer);
        client.Send({&answer, 1});
        return;
    }
    }
}

void DataServer::BroadcastLocked(int kind, Client& client) {
    std::lock_guard lock(connectionLock_);
    Broadcast(kind, &client, 0);
}

}  // namespace capserver
