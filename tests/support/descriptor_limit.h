#pragma once
// DescriptorLimit: lets this process open only `spare` more descriptors
// than it holds now, for as long as it lives, so that a test can show a
// walk needs no descriptor per level. The limit holds for the whole
// process: use it where no other thread opens files, or in a child process.

#include <sys/resource.h>

#include <filesystem>
#include <iterator>

namespace testsupport {

class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t spare) {
        getrlimit(RLIMIT_NOFILE, &previous_);
        // Descriptors take the lowest free numbers: with n open, `spare`
        // more fit below n + spare.
        const auto open = static_cast<rlim_t>(
            std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
        rlimit limit = previous_;
        limit.rlim_cur = open + spare;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &previous_); }
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

private:
    rlimit previous_{};
};

}  // namespace testsupport
