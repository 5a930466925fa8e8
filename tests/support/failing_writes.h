#pragma once
// Programs run where their writes fail, as a shell would start them there
// (SIGPIPE and SIGXFSZ at their default actions): under a file size limit,
// or with standard output and error going into a pipe that nobody reads
// any more (`quillet ... 2>&1 | head -0`).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct FailingWrites {
    std::optional<uint64_t> fileSizeLimit;  // bytes
    bool closedOutput = false;
};

struct FailingWritesRun {
    int status = 0;      // waitpid's
    std::string output;  // standard output and error; empty for a closed output
};

// Runs `program` with `arguments` and waits for it to end. Throws
// std::runtime_error when it cannot be started.
FailingWritesRun RunWithFailingWrites(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                      const FailingWrites& failing);

}  // namespace testsupport
