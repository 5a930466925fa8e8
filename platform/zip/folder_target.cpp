#include "platform/zip/folder_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/text_error.h"
#include "platform/zip/member_path.h"

namespace platform::zip {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

[[noreturn]] void Fail(const std::string& what, const std::vector<std::string>& path) {
    throw TextError("zip: cannot " + what + " " + JoinParts(path) + ": " + std::strerror(errno));
}

}  // namespace

FolderTarget::FolderTarget(const std::string& folder) : root_(open(folder.c_str(), kFolderFlags)) {
    if (!root_.Valid()) throw TextError("zip: cannot open " + folder + ": " + std::strerror(errno));
}

FileDescriptor FolderTarget::OpenFolder(const std::vector<std::string>& path, size_t count) {
    FileDescriptor folder(openat(root_.Get(), ".", kFolderFlags));
    if (!folder.Valid()) Fail("open the folder of", path);
    for (size_t i = 0; i < count; ++i) {
        const char* name = path[i].c_str();
        if (mkdirat(folder.Get(), name, 0700) != 0 && errno != EEXIST) Fail("make a folder for", path);
        // An existing entry that is a file or a link fails here, as
        // O_DIRECTORY and O_NOFOLLOW ask.
        FileDescriptor next(openat(folder.Get(), name, kFolderFlags));
        if (!next.Valid()) Fail("open a folder for", path);
        folder = std::move(next);
    }
    return folder;
}

void FolderTarget::MakeFolder(const std::vector<std::string>& path) { OpenFolder(path, path.size()); }

FileDescriptor FolderTarget::CreateFile(const std::vector<std::string>& path, uint32_t mode) {
    const FileDescriptor folder = OpenFolder(path, path.size() - 1);
    const char* name = path.back().c_str();
    if (unlinkat(folder.Get(), name, 0) != 0 && errno != ENOENT) Fail("replace", path);
    FileDescriptor file(openat(folder.Get(), name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.Valid()) Fail("create", path);
    // The stored mode is set exactly, whatever the umask; a read-only mode
    // does not stop the writes through the descriptor already open.
    if (fchmod(file.Get(), mode & 0777) != 0) Fail("set the mode of", path);
    return file;
}

}  // namespace platform::zip
