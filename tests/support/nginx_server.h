#pragma once
// NginxServer: Debian's nginx serving a folder on a free loopback port, for
// integration tests and benchmarks. It runs with a configuration, logs and
// temporary folders of its own under a temporary prefix.
//
// The test makes and binds the listening socket itself and hands it to
// nginx (nginx's inherited-socket variable), so the port is taken before
// nginx starts and connections made before nginx is ready simply wait in
// the socket's queue: there is no start-up to wait for.

#include <filesystem>
#include <string>

#include <sys/types.h>

#include "tests/support/temp_dir.h"

namespace testsupport {

class NginxServer {
public:
    // Throws std::runtime_error when nginx is missing or cannot be started.
    explicit NginxServer(const std::filesystem::path& root);
    // Ends nginx (its own process, by id) and waits for it.
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    // The nginx program, or empty when it is not installed.
    static std::filesystem::path Program();

    uint16_t port() const { return port_; }
    std::string Url(const std::string& path) const;

private:
    TempDir prefix_;
    uint16_t port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace testsupport
