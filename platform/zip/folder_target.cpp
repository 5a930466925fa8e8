#include "platform/zip/folder_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

#include "platform/base/text_error.h"
#include "platform/zip/member_path.h"

namespace platform::zip {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

[[noreturn]] void Fail(const std::string& what, const std::vector<std::string>& path) {
    throw TextError("zip: cannot " + what + " " + JoinParts(path) + ": " + std::strerror(errno));
}

// Declared sizes are the archive's: sums saturate rather than wrap.
uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
    return b > std::numeric_limits<uint64_t>::max() - a ? std::numeric_limits<uint64_t>::max() : a + b;
}

uint64_t WholeBlocks(uint64_t bytes, uint64_t blockSize) {
    const uint64_t blocks = bytes / blockSize + (bytes % blockSize != 0 ? 1 : 0);
    return blocks > std::numeric_limits<uint64_t>::max() / blockSize ? std::numeric_limits<uint64_t>::max()
                                                                      : blocks * blockSize;
}

std::string MiB(uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

}  // namespace

std::optional<FolderSpace> FolderTarget::FileSystemSpace(int folderFd) {
    struct statvfs status {};
    if (fstatvfs(folderFd, &status) != 0) return std::nullopt;
    FolderSpace space;
    space.blockSize = status.f_frsize != 0 ? status.f_frsize : status.f_bsize;
    space.freeBytes = static_cast<uint64_t>(status.f_bavail) * space.blockSize;
    if (status.f_files != 0) space.freeEntries = status.f_favail;
    return space;
}

FolderTarget::FolderTarget(const std::string& folder, SpaceProbe probe)
    : root_(open(folder.c_str(), kFolderFlags)), probe_(std::move(probe)) {
    if (!root_.Valid()) throw TextError("zip: cannot open " + folder + ": " + std::strerror(errno));
}

void FolderTarget::CheckRoom(const std::vector<PlannedEntry>& plan) {
    const std::optional<FolderSpace> space = probe_(root_.Get());
    if (!space) throw TextError(std::string("zip: cannot learn the free space: ") + std::strerror(errno));
    const uint64_t blockSize = space->blockSize != 0 ? space->blockSize : 1;
    uint64_t bytes = kSpareBytes;
    for (const PlannedEntry& entry : plan) {
        bytes = SaturatingAdd(bytes, WholeBlocks(entry.folder ? 1 : entry.size, blockSize));
    }
    if (bytes > space->freeBytes) {
        throw TextError("zip: the archive needs " + MiB(bytes - kSpareBytes) + " and " + MiB(kSpareBytes) +
                        " to spare, but " + MiB(space->freeBytes) + " are free");
    }
    if (space->freeEntries && plan.size() + kSpareEntries > *space->freeEntries) {
        throw TextError("zip: the archive makes " + std::to_string(plan.size()) + " entries, but " +
                        std::to_string(*space->freeEntries) + " inodes are free");
    }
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
