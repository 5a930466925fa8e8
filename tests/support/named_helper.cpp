/*
 * Starts a copy of kill_process_helper with its standard input and output on two pipes and talks
 * to it line by line. The constructor waits for "ready", Answers sends "ping" and expects "alive",
 * and Killed reaps the copy and checks its wait status.
 */
#include "tests/support/named_helper.h"

#include <signal.h>
#include <sys/wait.h>

#include <stdexcept>

#include "platform/base/file_descriptor.h"
#include "tests/support/child_process.h"

namespace testsupport {

void NamedHelper::Place(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::copy_file(BinFolder() / "kill_process_helper", path);
}

NamedHelper::NamedHelper(std::vector<std::string> argv) {
    process_ = std::make_unique<SpawnedProcess>(
        SpawnOptions{.argv = std::move(argv), .descriptors = {{input_.read.Get(), 0}, {output_.write.Get(), 1}}});
    // The parent drops the child's pipe ends right after the spawn. Reads of the output then see
    // end of file once the helper is gone.
    input_.read.Close();
    output_.write.Close();
    if (ReadLine(output_.read.Get()) != "ready") throw std::runtime_error("helper did not start");
}

bool NamedHelper::Answers() {
    return platform::WriteAll(input_.write.Get(), "ping\n") &&
           ReadLine(output_.read.Get()) == std::optional<std::string>("alive");
}

bool NamedHelper::Killed() {
    const std::optional<int> status = process_->WaitForExit();
    // A normal exit, another signal, or a wait that fails or times out all give false.
    return status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL;
}

}  // namespace testsupport
