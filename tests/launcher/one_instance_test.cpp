// The single-instance guard: the text a later start hands over, what the
// first does with it, and the guard across processes with the probe
// program (instance_probe.cpp) copied under the file names a test needs.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "launcher/instance_params.h"
#include "launcher/tone_instance.h"
#include "platform/base/debug_output.h"
#include "platform/base/file_descriptor.h"
#include "platform/base/text.h"
#include "platform/ipc/runtime_folder.h"
#include "platform/ipc/single_instance.h"
#include "platform/ipc/unix_address.h"
#include "tests/support/child_process.h"
#include "tests/support/spawned_process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using launcher::DecodeInstanceParams;
using launcher::EncodeInstanceParams;
using launcher::TOneInstance;
using Lines = std::vector<std::string>;

// The probe's guard name is the launcher's GUID followed by the upper-cased probe file name.
// SocketPath derives the socket file from it.
const std::string kProbeMutex = std::string(TOneInstance::kMutexGuid) + "PROBE";

TEST(InstanceParamsTest, LinesTravelAsUtf16WithinWhatAnAtomHolds) {
    const std::string bytes = EncodeInstanceParams({"{G}A", "课件 1", ""});
    // Each line becomes UTF-16LE units followed by CR LF, including the last and the empty one.
    // Here 4 + 4 + 0 units of text and three CR LF pairs make 14 units, which is 28 bytes.
    EXPECT_EQ(bytes, std::string("{\0G\0}\0A\0\r\0\n\0\xFE\x8B\xF6\x4E \0" "1\0\r\0\n\0\r\0\n\0", 28));
    EXPECT_EQ(DecodeInstanceParams(bytes), (Lines{"{G}A", "课件 1", ""}));
    // 253 units and CR LF fill the 255; one more travels as nothing.
    EXPECT_EQ(EncodeInstanceParams({std::string(253, 'x')}).size(), 510u);
    EXPECT_EQ(EncodeInstanceParams({std::string(254, 'x')}), "");
    // The limit applies to the whole text: 120 + 2 + 132 + 2 is 256 units, one over the limit.
    EXPECT_EQ(EncodeInstanceParams({std::string(120, 'x'), std::string(132, 'y')}), "");
}

TEST(InstanceParamsTest, ReceivedTextSplitsAsAStringListDoes) {
    const auto utf16 = [](std::u16string_view text) {
        std::string bytes;
        for (const char16_t unit : text) {
            // Low byte first, so u'\n' gives 0A 00.
            bytes += static_cast<char>(unit & 0xFF);
            bytes += static_cast<char>(unit >> 8);
        }
        return bytes;
    };
    // CR, LF and CR LF each end a line, and a final break adds no empty line.
    EXPECT_EQ(DecodeInstanceParams(utf16(u"a\rb\nc\r\n\r\nd")), (Lines{"a", "b", "c", "", "d"}));
    EXPECT_EQ(DecodeInstanceParams(utf16(u"a\r\n")), (Lines{"a"}));
    // Empty input decodes to an empty list, which is a success, unlike the odd byte count below.
    EXPECT_EQ(DecodeInstanceParams(""), Lines{});
    // An odd number of bytes cannot be UTF-16, so decoding fails.
    EXPECT_FALSE(DecodeInstanceParams("odd"));
}

class OneInstanceTest : public testing::Test {
protected:
    // The runtime folder is the test's own directory, so guards from different tests never meet.
    void SetUp() override { setenv(platform::ipc::kRuntimeFolderVariable, (temp_ / "ipc").c_str(), 1); }
    void TearDown() override { unsetenv(platform::ipc::kRuntimeFolderVariable); }
    testsupport::TempDir temp_;
};

TEST_F(OneInstanceTest, MutexNameIsTheGuidAndTheProgramNameInUpperCase) {
    const TOneInstance guard("brannock");
    EXPECT_EQ(guard.MutexName(), "{BE9D5229-A0E6-4B31-803E-31CC01DECDB2}BRANNOCK");
    EXPECT_FALSE(guard.AnotherInstance());
    // The first guard holds its name while it lives, so a name that differs only in case finds
    // another instance, and a different name does not.
    EXPECT_TRUE(TOneInstance("Brannock").AnotherInstance());
    EXPECT_FALSE(TOneInstance("brannock2").AnotherInstance());
}

TEST_F(OneInstanceTest, OnlyMessagesNamingThisLauncherAreTakenUp) {
    TOneInstance guard("brannock");
    std::vector<Lines> received;
    guard.OnMessage = [&](const Lines& params) { received.push_back(params); };
    platform::DebugCapture debug;

    // A message is taken up only if its first line names this guard's mutex, with case ignored. A
    // wrong name, an empty list and undecodable text reach no handler.
    guard.ReceiveParams(EncodeInstanceParams({"{BE9D5229-A0E6-4B31-803E-31CC01DECDB2}BRANNOCK2", "x"}));
    guard.ReceiveParams(EncodeInstanceParams({}));
    guard.ReceiveParams("odd");
    EXPECT_TRUE(received.empty());

    guard.ReceiveParams(EncodeInstanceParams({"{be9d5229-a0e6-4b31-803e-31cc01decdb2}brannock", "a", "b"}));
    // The handler gets only the lines after the name.
    EXPECT_EQ(received, (std::vector<Lines>{{"a", "b"}}));
    EXPECT_FALSE(debug.Contains("brings this one to the front"));  // activate is off

    TOneInstance other("other");
    ASSERT_FALSE(TOneInstance::Check(true));  // no process-wide guard here
}

// The probe under the file names the tests choose, and its starts.
class ProbeTest : public OneInstanceTest {
protected:
    // The guard name comes from the copy's file name, so each test copies the probe under the name
    // it needs, overwriting any earlier copy.
    fs::path Probe(const std::string& folder, const std::string& name) {
        const fs::path path = temp_ / folder / name;
        fs::create_directories(path.parent_path());
        fs::copy_file(testsupport::BinFolder() / "instance_probe", path, fs::copy_options::overwrite_existing);
        return path;
    }
    // Starts `program` with its standard output on `out`.
    std::unique_ptr<testsupport::SpawnedProcess> Start(const fs::path& program, const Lines& params, int out) {
        testsupport::SpawnOptions options;
        options.argv = {program.string()};
        options.argv.insert(options.argv.end(), params.begin(), params.end());
        // The child gets the same ipc folder that SocketPath looks in.
        options.environment = {{"KVD_IPC_DIR", (temp_ / "ipc").string()}, {"KVD_UI", "headless"}};
        // Every probe's standard output is the write end of the one pipe that NextLine reads.
        options.descriptors = {{out, 1}};
        return std::make_unique<testsupport::SpawnedProcess>(options);
    }
    // A later start that must end at once with 0.
    void StartLater(const fs::path& program, const Lines& params) {
        auto later = Start(program, params, output_.write.Get());
        const auto status = later->WaitForExit();
        // Waiting for the later start's exit before reading keeps its effect on the first in step
        // with the next line read.
        ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    }
    std::string NextLine() { return testsupport::ReadLine(output_.read.Get()).value_or("<none>"); }
    fs::path SocketPath() {
        return temp_ / "ipc" / (platform::ipc::SingleInstance::FileStem(kProbeMutex) + ".sock");
    }

    testsupport::Pipe output_ = testsupport::MakePipe();
};

TEST_F(ProbeTest, EightConcurrentStartsGiveOneInstanceAndEveryParameterArrives) {
    const fs::path probe = Probe("a", "probe");
    std::vector<std::unique_ptr<testsupport::SpawnedProcess>> starts;
    // Eight probes start at once. Exactly one prints "first", and the other seven hand over their
    // two parameters and end.
    for (int i = 0; i < 8; ++i) starts.push_back(Start(probe, {"n" + std::to_string(i), "课件 " + std::to_string(i)}, output_.write.Get()));
    EXPECT_EQ(NextLine(), "first");
    Lines received;
    for (int i = 0; i < 7; ++i) {
        const std::string line = NextLine();
        // Only the part before " presented" is kept, because presentation counts depend on arrival
        // order.
        received.push_back(line.substr(0, line.find(" presented")));
    }
    // The quit message makes the first probe exit, so all eight waits below can return.
    StartLater(probe, {"quit"});
    EXPECT_EQ(NextLine().substr(0, 11), "params quit");

    int ended = 0;
    Lines expected;
    for (int i = 0; i < 8; ++i) {
        const auto status = starts[i]->WaitForExit();
        ASSERT_TRUE(status && WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 0);
        ++ended;
        expected.push_back("params n" + std::to_string(i) + "|课件 " + std::to_string(i));
    }
    EXPECT_EQ(ended, 8);
    // The first's own parameters are not among those it received.
    std::sort(received.begin(), received.end());
    Lines missing;
    // Of the eight expected lines, only the first probe's own is missing, whichever start won.
    std::set_difference(expected.begin(), expected.end(), received.begin(), received.end(), std::back_inserter(missing));
    EXPECT_EQ(missing.size(), 1u);
    EXPECT_EQ(received.size(), 7u);
}

TEST_F(ProbeTest, FileNamesDecideCaseIgnoredFoldersNot) {
    // Probe in a and probe in b share a guard because case is ignored. probe2 is a different name,
    // so it becomes a second first.
    auto first = Start(Probe("a", "Probe"), {}, output_.write.Get());
    EXPECT_EQ(NextLine(), "first");
    StartLater(Probe("b", "probe"), {"from b"});
    EXPECT_EQ(NextLine(), "params from b presented 1");

    auto side = Start(Probe("a", "probe2"), {}, output_.write.Get());
    EXPECT_EQ(NextLine(), "first");
    StartLater(Probe("c", "PROBE2"), {"quit"});
    EXPECT_EQ(NextLine(), "params quit presented 1");
    StartLater(Probe("b", "probe"), {"quit"});
    // The count goes up with each message an instance takes, so b's quit is the second one for the
    // first probe.
    EXPECT_EQ(NextLine(), "params quit presented 2");
    EXPECT_TRUE(first->WaitForExit());
    EXPECT_TRUE(side->WaitForExit());
}

TEST_F(ProbeTest, TooLongTextAndDroppedPeersLeaveTheFirstAnswering) {
    const fs::path probe = Probe("a", "probe");
    auto first = Start(probe, {}, output_.write.Get());
    ASSERT_EQ(NextLine(), "first");
    StartLater(probe, {std::string(300, 'x')});  // passes 255 units: activates nothing

    const auto connect = [&] {
        sockaddr_un address;
        socklen_t length = 0;
        platform::ipc::MakeUnixAddress(SocketPath(), address, length);
        // The socket is non-blocking, so the loop below can wait with poll instead of hanging once
        // the first stops reading.
        platform::FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        EXPECT_EQ(::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), length), 0);
        return socket;
    };
    // One peer connects and sends nothing while the other floods. The later starts below still get
    // through.
    const platform::FileDescriptor silent = connect();
    const platform::FileDescriptor talkative = connect();
    const std::string mebibyte(1 << 20, 't');
    size_t sent = 0;
    while (sent < mebibyte.size()) {
        const ssize_t n = send(talkative.Get(), mebibyte.data() + sent, mebibyte.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EAGAIN) {
            pollfd ready{talkative.Get(), POLLOUT, 0};
            // The loop gives up if the socket stays unwritable for 20 s.
            if (poll(&ready, 1, 20000) <= 0) break;
            continue;
        }
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    EXPECT_LT(sent, mebibyte.size());  // the first closed it long before the end

    // Only root can switch user, so this part runs only as root.
    if (geteuid() == 0) {
        // Another user's peer: the folder and socket are opened up so that
        // only the credential check stands in its way.
        chmod(temp_.path().c_str(), 0755);
        chmod((temp_ / "ipc").c_str(), 0755);
        chmod(SocketPath().c_str(), 0777);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child switches to another gid and uid, connects and sends a well-formed message
            // naming the probe. Exit codes 2, 3 and 4 show which step failed.
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
            const std::string message = EncodeInstanceParams({kProbeMutex, "foreign"});
            sockaddr_un address;
            socklen_t length = 0;
            platform::ipc::MakeUnixAddress(SocketPath(), address, length);
            const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), length) != 0) _exit(3);
            _exit(send(socket, message.data(), message.size(), MSG_NOSIGNAL) > 0 ? 0 : 4);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // A successful send only shows that the bytes were written; the "presented 1" below shows
        // the first never took them up.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    StartLater(probe, {"after"});
    // None of the too-long text, the silent or flooding peers or the foreign peer was presented,
    // so this is the first.
    EXPECT_EQ(NextLine(), "params after presented 1");
    StartLater(probe, {"quit"});
    EXPECT_EQ(NextLine(), "params quit presented 2");
    const auto status = first->WaitForExit();
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

TEST_F(ProbeTest, AfterAKilledFirstTheNextStartIsTheFirst) {
    const fs::path probe = Probe("a", "probe");
    auto first = Start(probe, {}, output_.write.Get());
    ASSERT_EQ(NextLine(), "first");
    // SIGKILL ends the first without any clean-up of its own, and the next start must still become
    // first.
    kill(first->Pid(), SIGKILL);
    first->WaitForExit();
    auto next = Start(probe, {}, output_.write.Get());
    EXPECT_EQ(NextLine(), "first");
    StartLater(probe, {"quit"});
    EXPECT_EQ(NextLine(), "params quit presented 1");
}

}  // namespace
