#pragma once
// A running copy of kill_process_helper (tests/qnutils) under a name of the
// test's choosing, for tests of ending processes by name: the copy's
// "ready" line has been read, so it runs its own program file by then.

#include <memory>
#include <string>
#include <vector>

#include "tests/support/spawned_process.h"

namespace testsupport {

class NamedHelper {
public:
    // Copies the helper to `path` (folders made, executable by everyone).
    static void Place(const std::filesystem::path& path);

    // Runs `argv` (a placed copy, maybe behind a program such as setpriv)
    // and reads its "ready"; throws std::runtime_error when none comes.
    explicit NamedHelper(std::vector<std::string> argv);

    // Asks it; a process that is gone, or going, cannot answer.
    bool Answers();
    // Whether it ended by SIGKILL (waited for with the usual guard).
    bool Killed();
    SpawnedProcess& Process() { return *process_; }
    int Input() const { return input_.write.Get(); }
    int Output() const { return output_.read.Get(); }

private:
    Pipe input_ = MakePipe();
    Pipe output_ = MakePipe();
    std::unique_ptr<SpawnedProcess> process_;
};

}  // namespace testsupport
