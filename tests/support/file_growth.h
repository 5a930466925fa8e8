#pragma once
// Waiting for another process to write: woken by every change in a folder
// (inotify), never by a sleep.

#include <cstdint>
#include <filesystem>
#include <string>

namespace testsupport {

// Waits until the file `name` in `folder` is larger than `size` bytes;
// false when the guard passes first.
bool WaitForGrowth(const std::filesystem::path& folder, const std::string& name, uintmax_t size,
                   int guardMs = 20000);

}  // namespace testsupport
