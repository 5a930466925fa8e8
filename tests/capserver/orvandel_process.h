#pragma once
// The real orvandel in a process of its own, copied into a temporary folder
// (its log lies beside it), listening on a loopback address of its own
// (127.x.y.z, port 20715) so that tests run side by side and beside a
// server already running on the machine. Its standard error (the debug
// output and headless message boxes) is collected line by line.

#include <sys/types.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/protocol_reader.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace capserver_test {

class OrvandelProcess {
public:
    using Environment = testsupport::EnvironmentChanges;

    // Starts orvandel with this process's environment, KVD_DEBUG_OUTPUT=1,
    // ORVANDEL_LISTEN = Address(), and each of `environment` set (none
    // removes the variable). Throws std::runtime_error when it cannot start.
    explicit OrvandelProcess(const Environment& environment = {});
    // Kills a process still running.
    ~OrvandelProcess();
    OrvandelProcess(const OrvandelProcess&) = delete;
    OrvandelProcess& operator=(const OrvandelProcess&) = delete;

    const std::string& Address() const { return address_; }
    std::filesystem::path Folder() const { return folder_.path(); }
    std::filesystem::path LogPath() const { return folder_ / "orvandel.log"; }

    // Waits until a line of standard error contains `text`; false when the
    // process ended or the guard passed first.
    bool WaitForOutput(const std::string& text, int guardMs = 20000);
    std::vector<std::string> Output() const;

    void Signal(int signal);
    // Waits for the end; the exit status (or 128 + signal), none when
    // `timeoutMs` passed first.
    std::optional<int> WaitForExit(int timeoutMs);

    // A socket connected to the server; -1 when it does not connect.
    int Connect() const;

private:
    void ReadOutput(int fd);

    testsupport::TempDir folder_;
    std::string address_;
    pid_t pid_ = -1;
    int pidFd_ = -1;
    std::optional<int> status_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
    bool outputEnded_ = false;
    std::thread reader_;
};

// A client of the server whose reads give up after a guard of 20 s.
class OrvandelClient {
public:
    explicit OrvandelClient(const OrvandelProcess& server);
    ~OrvandelClient();
    OrvandelClient(const OrvandelClient&) = delete;
    OrvandelClient& operator=(const OrvandelClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    void Send(uint8_t byte);
    // The next byte; 0xFF when none came.
    uint8_t ReadByte();
    // Sends Register and reads the answer; true for the Ack.
    bool Register();
    // The next message of the stream.
    common::ProtocolReader::Status Next(common::FrameMessage& message) { return reader_.Next(message); }

private:
    int fd_;
    common::SocketStreamSource source_;
    common::ProtocolReader reader_;
};

}  // namespace capserver_test
