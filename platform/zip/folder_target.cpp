/*
 * Carries out an extraction in a folder opened once as root_, and checks room first through a
 * probe that callers can replace. OpenFolder walks a folder path one part at a time from a fresh
 * root descriptor, making each missing part and opening it with O_NOFOLLOW. MakeFolder and
 * CreateFile both go through it; CreateFile then unlinks any existing name and creates the file
 * exclusively. Each failure throws TextError carrying errno's text.
 */
#include "platform/zip/folder_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

#include "platform/base/text_error.h"

namespace platform::zip {
namespace {

// O_DIRECTORY with O_NOFOLLOW makes the open fail on anything but a real folder, including a link
// to one.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

[[noreturn]] void Fail(const std::string& what, std::string_view path) {
    // errno is read here, so Fail must come right after the failing call.
    throw TextError("zip: cannot " + what + " " + std::string(path) + ": " + std::strerror(errno));
}

// Declared sizes are the archive's: sums saturate rather than wrap.
uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
    return b > std::numeric_limits<uint64_t>::max() - a ? std::numeric_limits<uint64_t>::max() : a + b;
}

uint64_t SaturatingMultiply(uint64_t a, uint64_t b) {
    return b != 0 && a > std::numeric_limits<uint64_t>::max() / b ? std::numeric_limits<uint64_t>::max() : a * b;
}

// Example: 5000 bytes in 4096-byte blocks is 2 blocks, 8192 bytes; 0 bytes needs no block.
// blockSize must not be 0.
uint64_t WholeBlocks(uint64_t bytes, uint64_t blockSize) {
    return SaturatingMultiply(bytes / blockSize + (bytes % blockSize != 0 ? 1 : 0), blockSize);
}

// Rounds down to whole mebibytes.
std::string MiB(uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

}  // namespace

std::optional<FolderSpace> FolderTarget::FileSystemSpace(int folderFd) {
    struct statvfs status {};
    if (fstatvfs(folderFd, &status) != 0) return std::nullopt;
    FolderSpace space;
    // f_frsize is the unit of f_bavail; f_bsize is used when it is 0.
    space.blockSize = status.f_frsize != 0 ? status.f_frsize : status.f_bsize;
    space.freeBytes = static_cast<uint64_t>(status.f_bavail) * space.blockSize;
    // An f_files of 0 means inodes are not counted, which leaves freeEntries empty and skips the
    // inode check.
    if (status.f_files != 0) space.freeEntries = status.f_favail;
    return space;
}

FolderTarget::FolderTarget(const std::string& folder, SpaceProbe probe)
    : root_(open(folder.c_str(), kFolderFlags)), probe_(std::move(probe)) {
    if (!root_.Valid()) throw TextError("zip: cannot open " + folder + ": " + std::strerror(errno));
}

void FolderTarget::CheckRoom(const Extraction& extraction) {
    const std::optional<FolderSpace> space = probe_(root_.Get());
    if (!space) throw TextError(std::string("zip: cannot learn the free space: ") + std::strerror(errno));
    // A block size of 0 is taken as 1, so WholeBlocks never divides by zero.
    const uint64_t blockSize = space->blockSize != 0 ? space->blockSize : 1;
    // Folder members are among the folders counted.
    uint64_t entries = extraction.folders;
    // Example: 3 folders in 4096-byte blocks start the need at 16 MiB + 12288 bytes; each file
    // then adds one inode and its size in whole blocks.
    uint64_t bytes = SaturatingAdd(kSpareBytes, SaturatingMultiply(extraction.folders, WholeBlocks(1, blockSize)));
    for (const Extraction::Write& write : extraction.writes) {
        if (write.entry->folder) continue;
        ++entries;
        bytes = SaturatingAdd(bytes, WholeBlocks(write.entry->size, blockSize));
    }
    if (bytes > space->freeBytes) {
        throw TextError("zip: the archive needs " + MiB(bytes - kSpareBytes) + " and " + MiB(kSpareBytes) +
                        " to spare, but " + MiB(space->freeBytes) + " are free");
    }
    if (space->freeEntries && SaturatingAdd(entries, kSpareEntries) > *space->freeEntries) {
        throw TextError("zip: the archive makes " + std::to_string(entries) + " files and folders, but " +
                        std::to_string(*space->freeEntries) + " inodes are free");
    }
}

FileDescriptor FolderTarget::OpenFolder(std::string_view folder, std::string_view path) {
    // A new descriptor for the root is walked and moved, so root_ itself stays put.
    FileDescriptor current(openat(root_.Get(), ".", kFolderFlags));
    if (!current.Valid()) Fail("open the folder of", path);
    size_t start = 0;
    while (start < folder.size()) {
        const size_t end = std::min(folder.find('/', start), folder.size());
        const std::string name(folder.substr(start, end - start));
        // EEXIST is let through; the openat below then confirms that the existing entry is a
        // folder.
        if (mkdirat(current.Get(), name.c_str(), 0700) != 0 && errno != EEXIST) Fail("make a folder for", path);
        // An existing entry that is a file or a link fails here, as
        // O_DIRECTORY and O_NOFOLLOW ask.
        FileDescriptor next(openat(current.Get(), name.c_str(), kFolderFlags));
        if (!next.Valid()) Fail("open a folder for", path);
        current = std::move(next);
        // The + 1 skips the separator. An empty folder path returns the root's own copy.
        start = end + 1;
    }
    return current;
}

// The returned descriptor is discarded and so closed; only the folders' making matters.
void FolderTarget::MakeFolder(std::string_view path) { OpenFolder(path, path); }

FileDescriptor FolderTarget::CreateFile(std::string_view path, uint32_t mode) {
    const size_t slash = path.rfind('/');
    // A file at the root gets the folder "".
    const FileDescriptor folder = OpenFolder(slash == std::string_view::npos ? "" : path.substr(0, slash), path);
    const std::string name(path.substr(slash + 1));  // npos + 1 is 0
    // Without AT_REMOVEDIR, unlinkat removes a file or link but fails on a folder, which is
    // reported as a failure to replace.
    if (unlinkat(folder.Get(), name.c_str(), 0) != 0 && errno != ENOENT) Fail("replace", path);
    // With O_EXCL, a name that reappeared after the unlink makes the open fail instead of being
    // written through.
    FileDescriptor file(openat(folder.Get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.Valid()) Fail("create", path);
    // The stored mode is set exactly, whatever the umask; a read-only mode
    // does not stop the writes through the descriptor already open.
    if (fchmod(file.Get(), mode & 0777) != 0) Fail("set the mode of", path);
    return file;
}

}  // namespace platform::zip
