/*
 * Tests the IPC layer: the fixed-size message encoding, the name check for window classes, and the
 * private runtime folder taken from an environment variable. It also tests MessagePort sockets
 * that receive posted thread and window messages. IpcTest points the folder variable at a fresh
 * temporary folder in SetUp and clears it in TearDown, so each port and lookup stays within one
 * test. Tests check order of delivery, that a port's file goes with the port, and lookup of
 * windows by class past stale files. Malformed datagrams and ones from another user must be
 * counted as dropped, not delivered.
 */
#include "platform/ipc/ipc_message.h"
#include "platform/ipc/message_port.h"
#include "platform/ipc/posting.h"
#include "platform/ipc/runtime_folder.h"
#include "platform/ipc/unix_socket.h"
#include "platform/base/text_error.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using platform::ipc::DecodeIpcMessage;
using platform::ipc::EncodeIpcMessage;
using platform::ipc::IpcMessage;
using platform::ipc::MessagePort;

// Every test gets a runtime folder of its own.
class IpcTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = temp_ / "ipc";
        setenv(platform::ipc::kRuntimeFolderVariable, folder_.c_str(), 1);
    }
    void TearDown() override { unsetenv(platform::ipc::kRuntimeFolderVariable); }

    testsupport::TempDir temp_;
    std::filesystem::path folder_;
};

mode_t ModeOf(const std::filesystem::path& path) {
    // lstat reports a link itself rather than its target; only the permission bits are returned.
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0);
    return info.st_mode & 0777;
}

TEST(IpcMessageTest, RoundTripKeepsEveryField) {
    const IpcMessage message{0x4F9, 0xFEDCBA9876543210ull, -42};
    const auto bytes = EncodeIpcMessage(message);
    EXPECT_EQ(bytes[0], 'K');
    // The first field, 0x4F9, sits at bytes 4 and 5, low byte first.
    EXPECT_EQ(bytes[4], 0xF9);
    EXPECT_EQ(bytes[5], 0x04);
    const auto decoded = DecodeIpcMessage(bytes.data(), bytes.size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, message);
}

TEST(IpcMessageTest, AnythingButOneMessageIsRejected) {
    auto bytes = EncodeIpcMessage({1, 2, 3});
    // Decoding needs the exact length and an intact header: one byte short, nothing, one byte
    // extra, or byte 3 changed are all rejected.
    EXPECT_FALSE(DecodeIpcMessage(bytes.data(), bytes.size() - 1));
    EXPECT_FALSE(DecodeIpcMessage(nullptr, 0));
    std::vector<uint8_t> longer(bytes.begin(), bytes.end());
    longer.push_back(0);
    EXPECT_FALSE(DecodeIpcMessage(longer.data(), longer.size()));
    bytes[3] = 'X';
    EXPECT_FALSE(DecodeIpcMessage(bytes.data(), bytes.size()));
}

TEST(IpcNameTest, OnlyPlainNamesAreSafe) {
    struct Case {
        const char* name;
        bool safe;
    };
    // Accepted names use letters, digits, '_' and '-'; empty names, '.', '/', blanks and non-ASCII
    // fail.
    const Case cases[] = {{"TtraymainForm", true}, {"a_b-9", true}, {"", false},    {"../x", false},
                          {"a/b", false},          {"a b", false},  {"名字", false}, {"a.b", false}};
    for (const Case& c : cases) EXPECT_EQ(platform::ipc::IsSafeName(c.name), c.safe) << c.name;
    // 64 characters pass, 65 do not.
    EXPECT_TRUE(platform::ipc::IsSafeName(std::string(64, 'a')));
    EXPECT_FALSE(platform::ipc::IsSafeName(std::string(65, 'a')));
}

TEST_F(IpcTest, RuntimeFolderIsMadePrivate) {
    const auto folder = platform::ipc::RuntimeFolder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, folder_);
    // RuntimeFolder creates the folder from the variable with mode 0700.
    EXPECT_EQ(ModeOf(folder_), 0700u);
}

TEST_F(IpcTest, RuntimeFolderOpenToOthersIsClosed) {
    std::filesystem::create_directory(folder_);
    // A folder that already exists open to all is narrowed to 0700, not refused.
    chmod(folder_.c_str(), 0777);
    ASSERT_TRUE(platform::ipc::RuntimeFolder());
    EXPECT_EQ(ModeOf(folder_), 0700u);
}

TEST_F(IpcTest, RuntimeFolderThatIsALinkIsRefused) {
    std::filesystem::create_directory(temp_ / "elsewhere");
    std::filesystem::create_directory_symlink(temp_ / "elsewhere", folder_);
    EXPECT_FALSE(platform::ipc::RuntimeFolder());
    // Without a folder no port can open, and OpenForThread throws.
    EXPECT_THROW(MessagePort::OpenForThread(), platform::TextError);
}

TEST_F(IpcTest, ThreadMessagesArriveInOrder) {
    auto port = MessagePort::OpenForThread();
    // Posting to our own pid reaches the port opened just above.
    for (uint32_t i = 0; i < 5; ++i) ASSERT_TRUE(platform::ipc::PostThreadMessage(getpid(), 0x4F9 + i, i, -static_cast<int64_t>(i)));
    for (uint32_t i = 0; i < 5; ++i) {
        IpcMessage message;
        ASSERT_TRUE(port->Receive(message, 1000));
        EXPECT_EQ(message, (IpcMessage{0x4F9 + i, i, -static_cast<int64_t>(i)}));
    }
    IpcMessage none;
    // Once the five are taken the queue is empty and TryReceive does not wait.
    EXPECT_FALSE(port->TryReceive(none));
}

TEST_F(IpcTest, PostToAProcessWithoutQueueFails) {
    // No port is open, so posting to our own pid fails, as does pid 0.
    EXPECT_FALSE(platform::ipc::PostThreadMessage(getpid(), 0x4F9));
    EXPECT_FALSE(platform::ipc::PostThreadMessage(0, 0x4F9));
}

TEST_F(IpcTest, PortFileGoesWithThePort) {
    std::filesystem::path path;
    {
        auto port = MessagePort::OpenForThread();
        path = port->Path();
        EXPECT_TRUE(std::filesystem::exists(path));
        // A wait of 0 only checks that the port exists right now.
        EXPECT_TRUE(platform::ipc::WaitForThreadPort(getpid(), 0));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(platform::ipc::WaitForThreadPort(getpid(), 0));
}

TEST_F(IpcTest, WindowIsFoundByClassAndTakesMessages) {
    EXPECT_FALSE(platform::ipc::FindWindow("TtraymainForm"));
    auto window = MessagePort::OpenForWindow("TtraymainForm");
    auto other = MessagePort::OpenForWindow("OtherForm");
    // Two classes are open, so the lookup must pick the right one.
    const auto found = platform::ipc::FindWindow("TtraymainForm");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->processId, getpid());
    ASSERT_TRUE(platform::ipc::PostMessage(*found, 0x4FC));
    IpcMessage message;
    ASSERT_TRUE(window->Receive(message, 1000));
    EXPECT_EQ(message.message, 0x4FCu);
    // The other class's port gets nothing.
    EXPECT_FALSE(other->TryReceive(message));
    window.reset();
    EXPECT_FALSE(platform::ipc::FindWindow("TtraymainForm"));
    // A handle found earlier goes dead with its window.
    EXPECT_FALSE(platform::ipc::PostMessage(*found, 0x4FC));
}

TEST_F(IpcTest, StaleWindowFileIsPassedOver) {
    ASSERT_TRUE(platform::ipc::RuntimeFolder());
    {
        // A socket bound and closed leaves its file, as a crashed process would.
        auto stale = platform::ipc::UnixSocket::Bound(folder_ / "window-TtraymainForm-1");
        ASSERT_TRUE(stale.Valid());
    }
    // The stale file is not taken for a live window.
    EXPECT_FALSE(platform::ipc::FindWindow("TtraymainForm"));
    auto window = MessagePort::OpenForWindow("TtraymainForm");
    const auto found = platform::ipc::FindWindow("TtraymainForm");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->processId, getpid());
}

TEST_F(IpcTest, BadClassNamesReachNothing) {
    // A name that could leave the folder is refused everywhere: opening throws, while lookup and
    // posting fail.
    EXPECT_THROW(MessagePort::OpenForWindow("../thread-1"), platform::TextError);
    EXPECT_FALSE(platform::ipc::FindWindow("../x"));
    EXPECT_FALSE(platform::ipc::PostMessage({"a/b", getpid()}, 1));
}

TEST_F(IpcTest, MalformedDatagramsAreDropped) {
    auto port = MessagePort::OpenForThread();
    const auto sender = platform::ipc::UnixSocket::Unbound();
    const auto good = EncodeIpcMessage({0x4FB, 0, 0});
    std::vector<uint8_t> longer(good.begin(), good.end());
    longer.resize(4096, 0);
    // A datagram one byte short, one of 4096 bytes and an empty one go before the good message.
    ASSERT_TRUE(sender.SendTo(port->Path(), good.data(), good.size() - 1));
    ASSERT_TRUE(sender.SendTo(port->Path(), longer.data(), longer.size()));
    ASSERT_TRUE(sender.SendTo(port->Path(), "", 0));
    ASSERT_TRUE(sender.SendTo(port->Path(), good.data(), good.size()));
    IpcMessage message;
    ASSERT_TRUE(port->Receive(message, 1000));
    EXPECT_EQ(message.message, 0x4FBu);
    // The three malformed datagrams are counted and skipped, so Receive returns the good one.
    EXPECT_EQ(port->Dropped(), 3u);
}

TEST_F(IpcTest, MessagesOfAnotherUserAreDropped) {
    // Switching user needs root.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to send as another user";
    auto port = MessagePort::OpenForThread();
    // Let the other user reach the socket, so that only the credential check
    // stands in its way.
    chmod(temp_.path().c_str(), 0755);
    chmod(folder_.c_str(), 0755);
    chmod(port->Path().c_str(), 0777);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit code 2 tells a failed user switch apart from a failed send.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        const auto sender = platform::ipc::UnixSocket::Unbound();
        const auto bytes = EncodeIpcMessage({0x4FB, 0, 0});
        _exit(sender.SendTo(port->Path(), bytes.data(), bytes.size()) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // Our own message is posted after the foreign one; receiving it alone shows that the foreign
    // one was dropped.
    ASSERT_TRUE(platform::ipc::PostThreadMessage(getpid(), 0x4F9));
    IpcMessage message;
    ASSERT_TRUE(port->Receive(message, 1000));
    EXPECT_EQ(message.message, 0x4F9u);
    EXPECT_EQ(port->Dropped(), 1u);
}

}  // namespace
