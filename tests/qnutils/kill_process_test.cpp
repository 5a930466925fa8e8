// TQNSysfn::KillProcess against real processes: copies of
// kill_process_helper under a name made for each test, so that nothing else
// on the machine can match.

#include "qnutils/tqn_sysfn.h"

#include "qnutils/text_case.h"
#include "tests/support/named_helper.h"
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
using Helper = testsupport::NamedHelper;

std::string UniqueName(const std::string& stem) {
    std::random_device seed;
    return stem + std::to_string(seed()) + "_" + std::to_string(getpid());
}

TEST(KillProcess, EndsTheCallersProcessesOfThatNameOnly) {
    signal(SIGPIPE, SIG_IGN);  // a wrongly killed helper fails its question, not the test binary
    testsupport::TempDir dir;
    fs::permissions(dir.path(), fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
    const std::string name = UniqueName("kvdkill");
    const std::string decoyName = UniqueName("kvdkeep");
    Helper::Place(dir / "one" / name);
    Helper::Place(dir / "two" / name);
    Helper::Place(dir / "one" / qnutils::UpperCase(name));
    Helper::Place(dir / "one" / decoyName);

    Helper first({(dir / "one" / name).string(), "sleep"});
    Helper inOtherFolder({(dir / "two" / name).string(), "sleep"});
    Helper upperCase({(dir / "one" / qnutils::UpperCase(name)).string(), "sleep"});
    Helper decoy({(dir / "one" / decoyName).string(), "sleep"});
    std::unique_ptr<Helper> otherUser;
    if (geteuid() == 0) {
        Helper::Place(dir / "nobody" / name);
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
    Helper::Place(dir / "a" / name);
    Helper::Place(dir / "b" / name);
    Helper killer({(dir / "a" / name).string(), "kill", name});
    Helper sibling({(dir / "b" / name).string(), "sleep"});

    ASSERT_TRUE(platform::WriteAll(killer.Input(), "go\n"));
    EXPECT_TRUE(sibling.Killed());
    const std::optional<int> status = killer.Process().WaitForExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    // It ended inside the call: nothing printed after it.
    EXPECT_EQ(testsupport::ReadToEnd(killer.Output()), "");
}

}  // namespace
