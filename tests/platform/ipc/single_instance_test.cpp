// SingleInstance and InstanceServer: one first instance per name, later
// ones handing their message over, and peers that are dropped (another
// user, silent, too talkative, one too many) while the first keeps
// answering.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/debug_output.h"
#include "platform/base/file_descriptor.h"
#include "platform/base/tick.h"
#include "platform/ipc/instance_server.h"
#include "platform/ipc/runtime_folder.h"
#include "platform/ipc/single_instance.h"
#include "platform/ipc/unix_address.h"
#include "tests/platform/ipc/poll_loop.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::FileDescriptor;
using platform::ipc::InstanceServer;
using platform::ipc::SingleInstance;

// FileStem of this name gives the stem of the .sock and .lock files in the runtime folder.
constexpr const char* kName = "{BE9D5229-A0E6-4B31-803E-31CC01DECDB2}PROBE";

class SingleInstanceTest : public testing::Test {
protected:
    // The folder itself is not made here; SingleInstance or the test creates it.
    void SetUp() override { setenv(platform::ipc::kRuntimeFolderVariable, folder_.c_str(), 1); }
    void TearDown() override { unsetenv(platform::ipc::kRuntimeFolderVariable); }

    fs::path SocketPath() const { return folder_ / (SingleInstance::FileStem(kName) + ".sock"); }

    // A raw client of the first instance's socket.
    FileDescriptor Connect() {
        sockaddr_un address;
        socklen_t length = 0;
        EXPECT_TRUE(platform::ipc::MakeUnixAddress(SocketPath(), address, length));
        // Non-blocking, so the test's own sends never hang while the server sits idle.
        FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        EXPECT_EQ(connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), length), 0);
        return socket;
    }
    // Runs the loop until `done` says so, each wait bounded.
    void RunUntil(const std::function<bool()>& done) {
        // At most 20 rounds of up to a second each, so a broken server fails the test instead of
        // hanging it.
        for (int i = 0; i < 20 && !done(); ++i) loop_.RunOnce(1000);
    }

    testsupport::TempDir temp_;
    fs::path folder_ = temp_ / "ipc";
    ipctest::PollLoop loop_;
    std::vector<std::string> messages_;
};

TEST_F(SingleInstanceTest, TheFirstClaimsAndLaterOnesHandTheirMessageOver) {
    SingleInstance first(kName);
    EXPECT_FALSE(first.AnotherInstance());
    ASSERT_GE(first.ListenFd(), 0);
    InstanceServer server(first.ListenFd(), loop_, [&](const std::string& m) { messages_.push_back(m); });

    // 5 + 4091 = 4096 bytes, with a NUL and CR LF inside, must arrive byte for byte; one byte more
    // is refused.
    const std::string message = std::string("a\0b\r\n", 5) + std::string(4091, 'x');  // kMaxMessage bytes
    {
        SingleInstance second(kName);
        EXPECT_TRUE(second.AnotherInstance());
        EXPECT_EQ(second.ListenFd(), -1);
        EXPECT_TRUE(second.Send(message));
        EXPECT_FALSE(second.Send(message + "!"));
        EXPECT_FALSE(first.Send("the first sends nothing"));
    }
    // A different name is not held by the first.
    SingleInstance other("{BE9D5229-A0E6-4B31-803E-31CC01DECDB2}PROBE2");
    EXPECT_FALSE(other.AnotherInstance());

    // Messages are taken only while the loop runs, so nothing arrives until here.
    RunUntil([&] { return !messages_.empty(); });
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], message);
    EXPECT_EQ(server.Dropped(), 0u);
}

TEST_F(SingleInstanceTest, AnEndedFirstLeavesTheNameFree) {
    { SingleInstance first(kName); }
    // An orderly end removes the socket file.
    EXPECT_FALSE(fs::exists(SocketPath()));
    // A socket file left behind by a killed first is replaced.
    testsupport::WriteFileBytes(SocketPath(), "stale");
    SingleInstance next(kName);
    EXPECT_FALSE(next.AnotherInstance());
    EXPECT_GE(next.ListenFd(), 0);
    // A later instance can reach the one that replaced the stale file.
    SingleInstance later(kName);
    EXPECT_TRUE(later.Send("x"));
}

TEST_F(SingleInstanceTest, NoRuntimeFolderCountsAsTheFirst) {
    testsupport::WriteFileBytes(temp_ / "file", "");
    // The folder would sit under a regular file, so it cannot be made.
    setenv(platform::ipc::kRuntimeFolderVariable, (temp_ / "file" / "ipc").c_str(), 1);
    platform::DebugCapture debug;
    SingleInstance a(kName);
    SingleInstance b(kName);
    EXPECT_FALSE(a.AnotherInstance());
    EXPECT_FALSE(b.AnotherInstance());
    // Both count as the first, yet neither can listen.
    EXPECT_EQ(a.ListenFd(), -1);
    EXPECT_TRUE(debug.Contains("no runtime folder"));
}

// Stands for a first that holds the lock but has not made its socket yet:
// it does at the third sleep of the sender.
class ListeningLate : public platform::Sleeper {
public:
    explicit ListeningLate(std::function<void()> listen) : listen_(std::move(listen)) {}
    // Listening starts on the third sleep, so the attempt after it connects.
    void Sleep(uint32_t) override {
        if (++sleeps == 3) listen_();
    }
    int sleeps = 0;

private:
    std::function<void()> listen_;
};

TEST_F(SingleInstanceTest, SendRetriesWhileTheFirstIsNotListeningYet) {
    fs::create_directories(folder_);
    const fs::path lockPath = folder_ / (SingleInstance::FileStem(kName) + ".lock");
    // Holding the lock by hand makes second see another instance that has no socket yet.
    const FileDescriptor lock(open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_EQ(flock(lock.Get(), LOCK_EX), 0);
    SingleInstance second(kName);
    ASSERT_TRUE(second.AnotherInstance());

    FileDescriptor listener;
    ListeningLate sleeper([&] {
        sockaddr_un address;
        socklen_t length = 0;
        platform::ipc::MakeUnixAddress(SocketPath(), address, length);
        listener = FileDescriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        ASSERT_EQ(bind(listener.Get(), reinterpret_cast<const sockaddr*>(&address), length), 0);
        ASSERT_EQ(listen(listener.Get(), 4), 0);
    });
    platform::InstallSleeper(&sleeper);
    const bool sent = second.Send("late");
    // The sleeper is removed before any check can end the test while it is still installed.
    platform::InstallSleeper(nullptr);
    EXPECT_TRUE(sent);
    EXPECT_EQ(sleeper.sleeps, 3);

    // Nobody ever listening: the sender gives up after its attempts.
    listener.Close();
    fs::remove(SocketPath());
    platform::ScopedFakeTime time;
    EXPECT_FALSE(second.Send("nobody"));
    // Attempts are separated by sleeps, with none after the last: kConnectAttempts attempts give
    // one sleep fewer.
    EXPECT_EQ(time.time().SleepCalls(), static_cast<uint64_t>(SingleInstance::kConnectAttempts - 1));
}

TEST_F(SingleInstanceTest, SilentTalkativeAndSurplusPeersAreDroppedWhileOthersAreAnswered) {
    platform::ScopedFakeTime time;
    SingleInstance first(kName);
    InstanceServer server(first.ListenFd(), loop_, [&](const std::string& m) { messages_.push_back(m); });

    const FileDescriptor silent = Connect();
    const FileDescriptor talkative = Connect();
    const std::string block(64 * 1024, 't');
    // Fills the socket until a send would block, more than one message may hold.
    while (send(talkative.Get(), block.data(), block.size(), MSG_NOSIGNAL | MSG_DONTWAIT) > 0) {
    }
    RunUntil([&] { return server.Dropped() == 1; });
    EXPECT_EQ(server.Dropped(), 1u);
    EXPECT_EQ(send(talkative.Get(), "t", 1, MSG_NOSIGNAL), -1);  // the server has closed it

    SingleInstance later(kName);
    ASSERT_TRUE(later.Send("answered"));
    RunUntil([&] { return !messages_.empty(); });
    EXPECT_EQ(messages_, std::vector<std::string>{"answered"});
    // The silent peer is still open, within its deadline.
    EXPECT_EQ(server.PeersOpen(), 1u);  // the silent one, still within its time

    time.time().Advance(InstanceServer::kDeadlineMs);
    // A zero wait is enough to run the timer that is now due.
    loop_.RunOnce(0);
    EXPECT_EQ(server.Dropped(), 2u);
    EXPECT_EQ(server.PeersOpen(), 0u);
    char byte;
    // recv returning 0 means the server has closed its end.
    EXPECT_EQ(recv(silent.Get(), &byte, 1, 0), 0);  // closed by the server

    std::vector<FileDescriptor> crowd;
    // One connection more than kMaxPeers.
    for (size_t i = 0; i <= InstanceServer::kMaxPeers; ++i) crowd.push_back(Connect());
    // The totals are kMaxPeers open plus 3 dropped: the talkative peer, the silent one and the one
    // over the limit.
    RunUntil([&] { return server.PeersOpen() + server.Dropped() == InstanceServer::kMaxPeers + 3; });
    EXPECT_EQ(server.PeersOpen(), InstanceServer::kMaxPeers);
    EXPECT_EQ(server.Dropped(), 3u);
}

TEST_F(SingleInstanceTest, PeersOfAnotherUserAreDropped) {
    // Switching user needs root.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    SingleInstance first(kName);
    InstanceServer server(first.ListenFd(), loop_, [&](const std::string& m) { messages_.push_back(m); });
    // Let the other user reach the socket, so that only the credential check
    // stands in its way.
    chmod(temp_.path().c_str(), 0755);
    chmod(folder_.c_str(), 0755);
    chmod(SocketPath().c_str(), 0777);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        sockaddr_un address;
        socklen_t length = 0;
        platform::ipc::MakeUnixAddress(SocketPath(), address, length);
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (connect(socket, reinterpret_cast<const sockaddr*>(&address), length) != 0) _exit(3);
        // Exit codes 2, 3 and 4 tell apart the user switch, the connect and the send failing.
        _exit(send(socket, "foreign", 7, MSG_NOSIGNAL) == 7 ? 0 : 4);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // The peer is dropped after a successful send, so the drop comes from the server, not from the
    // connection.
    RunUntil([&] { return server.Dropped() == 1; });
    EXPECT_EQ(server.Dropped(), 1u);

    // The first keeps answering its own user after the drop.
    SingleInstance later(kName);
    ASSERT_TRUE(later.Send("own user"));
    RunUntil([&] { return !messages_.empty(); });
    EXPECT_EQ(messages_, std::vector<std::string>{"own user"});
}

}  // namespace
