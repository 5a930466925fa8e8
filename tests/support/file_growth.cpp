/*
 * Blocks until a file in a folder grows past a given size, or until the guard time runs out. An
 * inotify watch on the folder wakes the check on every write, creation or close, so the loop never
 * sleeps for a fixed time.
 */
#include "tests/support/file_growth.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>

namespace testsupport {

bool WaitForGrowth(const std::filesystem::path& folder, const std::string& name, uintmax_t size, int guardMs) {
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ::inotify_add_watch(watch, folder.c_str(), IN_MODIFY | IN_CREATE | IN_CLOSE_WRITE);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
    bool grown = false;
    for (;;) {
        // Looked at after the watch is in place, so no write goes unseen.
        std::error_code error;
        // A missing file sets error and counts as not grown, so the wait also covers a file that
        // has not been created yet.
        const uintmax_t now = std::filesystem::file_size(folder / name, error);
        if (!error && now > size) {
            grown = true;
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd ready{watch, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
        char events[4096];
        // The events are read only to empty the queue, so that the next poll blocks again; the
        // loop then measures the file afresh.
        [[maybe_unused]] const ssize_t got = ::read(watch, events, sizeof events);
    }
    ::close(watch);
    return grown;
}

}  // namespace testsupport
