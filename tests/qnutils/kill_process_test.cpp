// TQNSysfn::KillProcess against real processes: copies of
// kill_process_helper under a name made for each test, so that nothing else
// on the machine can match.

#include "qnutils/tqn_sysfn.h"

#include "qnutils/text_case.h"
#include "tests/support/spawned_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <random>

namespace {

namespace fs = std::filesystem;
using qnutils::TQNSysfn;
using testsupport::SpawnedProcess;

std::string UniqueName(const std::string& stem) {
    std::random_device seed;
    return stem + std::to_string(seed()) + "_" + std::to_string(getpid());
}

// A copy of the helper at `path`, executable by everyone.
void PlaceHelper(const fs::path& path) {
    fs::create_directories(path.parent_path());
    fs::copy_file(testsupport::BinFolder() / "kill_process_helper", path);
}

// A running helper whose "ready" line has been read: it runs the copy's
// own program file by then.
struct Helper {
    testsupport::Pipe input = testsupport::MakePipe();
    testsupport::Pipe output = testsupport::MakePipe();
    std::unique_ptr<SpawnedProcess> process;

    explicit Helper(std::vector<std::string> argv) {
        process = std::make_unique<SpawnedProcess>(testsupport::SpawnOptions{
            .argv = std::move(argv), .descriptors = {{input.read.Get(), 0}, {output.write.Get(), 1}}});
        input.read.Close();
        output.write.Close();
        if (testsupport::ReadLine(output.read.Get()) != "ready") throw std::runtime_error("helper did not start");
    }

    // Asks it; a process that is gone, or going, cannot answer.
    bool Answers() {
        return platform::WriteAll(input.write.Get(), "ping\n") &&
               testsupport::ReadLine(output.read.Get()) == std::optional<std::string>("alive");
    }

    bool Killed() {
        const std::optional<int> status = process->WaitForExit();
        return status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL;
    }
};

TEST(KillProcess, EndsTheCallersProcessesOfThatNameOnly) {
    signal(SIGPIPE, SIG_IGN);  // a wrongly killed helper fails its question, not the test binary
    testsupport::TempDir dir;
    fs::permissions(dir.path(), fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
    const std::string name = UniqueName("kvdkill");
    const std::string decoyName = UniqueName("kvdkeep");
    PlaceHelper(dir / "one" / name);
    PlaceHelper(dir / "two" / name);
    PlaceHelper(dir / "one" / qnutils::UpperCase(name));
    PlaceHelper(dir / "one" / decoyName);

    Helper first({(dir / "one" / name).string(), "sleep"});
    Helper inOtherFolder({(dir / "two" / name).string(), "sleep"});
    Helper upperCase({(dir / "one" / qnutils::UpperCase(name)).string(), "sleep"});
    Helper decoy({(dir / "one" / decoyName).string(), "sleep"});
    std::unique_ptr<Helper> otherUser;
    if (geteuid() == 0) {
        PlaceHelper(dir / "nobody" / name);
        otherUser = std::make_unique<Helper>(std::vector<std::string>{
            "setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", (dir / "nobody" / name).string(),
            "sleep"});
    } else {
        std::cout << "not root: no process of another user to spare\n";
    }

    EXPECT_TRUE(TQNSysfn::KillProcess(name));
    EXPECT_TRUE(first.Killed());
    EXPECT_TRUE(inOtherFolder.Killed());
    EXPECT_TRUE(upperCase.Killed());
    EXPECT_TRUE(decoy.Answers());
    if (otherUser) {
        EXPECT_TRUE(otherUser->Answers());
    }

    EXPECT_FALSE(TQNSysfn::KillProcess(name));
    EXPECT_FALSE(TQNSysfn::KillProcess(UniqueName("kvdnone")));
    EXPECT_FALSE(TQNSysfn::KillProcess(""));
}

// The caller's own name: its sibling, started after it (so with a later
// PID), ends first, and the caller ends with 0 without returning.
TEST(KillProcess, CallerOfItsOwnNameGoesLast) {
    testsupport::TempDir dir;
    const std::string name = UniqueName("kvdself");
    PlaceHelper(dir / "a" / name);
    PlaceHelper(dir / "b" / name);
    Helper killer({(dir / "a" / name).string(), "kill", name});
    Helper sibling({(dir / "b" / name).string(), "sleep"});

    ASSERT_TRUE(platform::WriteAll(killer.input.write.Get(), "go\n"));
    EXPECT_TRUE(sibling.Killed());
    const std::optional<int> status = killer.process->WaitForExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    // It ended inside the call: nothing printed after it.
    EXPECT_EQ(testsupport::ReadToEnd(killer.output.read.Get()), "");
}

}  // namespace
