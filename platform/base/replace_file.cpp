/*
 * Writes the new content into a temporary file beside the target, copies the old file's permission
 * bits, syncs, closes and renames it over the target, and unlinks the temporary on any failure.
 */
#include "platform/base/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/file_descriptor.h"
#include "platform/base/temporary_file.h"

namespace platform {

bool ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::path target = path;
    std::error_code error;
    if (std::filesystem::is_symlink(path, error)) {
        target = std::filesystem::weakly_canonical(path, error);
        if (error) return false;
    }
    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0;

    std::filesystem::path temporary;
    FileDescriptor fd = CreateTemporaryBeside(target, temporary);
    if (!fd.Valid()) return false;
    bool ok = WriteAll(fd.Get(), bytes);
    if (ok && existed) ok = ::fchmod(fd.Get(), old.st_mode & 07777) == 0;
    ok = ok && ::fsync(fd.Get()) == 0;
    // Close comes first in the expression, so it runs even after an earlier failure, and a failed
    // close also fails the call.
    ok = fd.Close() && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

}  // namespace platform
