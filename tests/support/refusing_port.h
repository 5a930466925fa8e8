#pragma once
// RefusingPort: a loopback TCP port that refuses connections for as long as
// the object lives. Its socket is bound and never listens, so no other
// program can take the port meanwhile.

#include <cstdint>
#include <string>

namespace testsupport {

class RefusingPort {
public:
    // Throws std::runtime_error when no port can be bound.
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    uint16_t Number() const { return port_; }
    std::string Port() const { return std::to_string(port_); }

private:
    int socket_ = -1;
    uint16_t port_ = 0;
};

// A TCP socket bound to a free loopback port, which goes to `port`. Throws
// std::runtime_error on failure.
int BindLoopback(uint16_t& port);

}  // namespace testsupport
