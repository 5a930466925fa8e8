#pragma once
// A new file beside another one, for writing a replacement that is then
// renamed over it in one step (readers see the old file or the new one,
// never a half-written one).

#include <filesystem>

#include "platform/base/file_descriptor.h"

namespace platform {

// Creates a file that did not exist, in the folder of `path` and named after
// it, open for writing, with the permissions a newly created file gets (0666
// less the umask). Its name goes to `temporary`. Holds nothing when no such
// file can be created (errno tells why).
FileDescriptor CreateTemporaryBeside(const std::filesystem::path& path, std::filesystem::path& temporary);

}  // namespace platform
