#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/file_descriptor.h"
#include "qnutils/folder_entries.h"
#include "qnutils/tqn_sysfn.h"

// The walk holds the folder it is in by a descriptor and names every entry
// relative to it (openat/unlinkat), so no path is resolved twice: an entry
// that is, or becomes, a symbolic link fails the O_NOFOLLOW open and is
// unlinked as the link it is.
//
// It holds one folder at a time, whatever the depth: it goes down by name
// and back up through "..", which must be the very folder it came from
// (device and inode as seen on the way down). A folder moved elsewhere
// during the walk ends it there, leaving the rest in place. A tree as deep
// as its names allow is thus removed with a handful of descriptors.

namespace qnutils {
namespace {

using platform::FileDescriptor;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

FileDescriptor OpenFolderAt(int parent, const char* name) { return FileDescriptor(openat(parent, name, kFolderFlags)); }

// A read-only folder keeps its entries; the folder being emptied is made
// writable (by its owner) once, through its descriptor.
bool UnlinkIn(int folder, const char* name, int flags, bool& madeWritable) {
    if (unlinkat(folder, name, flags) == 0) return true;
    if (errno != EACCES || madeWritable) return false;
    madeWritable = true;
    struct stat status {};
    if (fstat(folder, &status) != 0 || fchmod(folder, (status.st_mode & 07777) | S_IRWXU) != 0) return false;
    return unlinkat(folder, name, flags) == 0;
}

// One folder on the way down: who it is, its name in its parent, and the
// entries still to delete.
struct Level {
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;
    std::vector<std::string> pending;
    bool madeWritable = false;
};

bool Identify(int folder, Level& level) {
    struct stat status {};
    if (fstat(folder, &status) != 0) return false;
    level.device = status.st_dev;
    level.inode = status.st_ino;
    level.pending = FolderEntries(folder);
    return true;
}

bool IsFolder(int fd, const Level& level) {
    struct stat status {};
    return fstat(fd, &status) == 0 && status.st_dev == level.device && status.st_ino == level.inode;
}

// Deletes everything below the open folder `top`.
void DeleteContents(int top) {
    FileDescriptor current(openat(top, ".", kFolderFlags));
    std::vector<Level> levels(1);
    if (!current.Valid() || !Identify(current.Get(), levels.back())) return;
    while (true) {
        Level& level = levels.back();
        if (!level.pending.empty()) {
            const std::string name = std::move(level.pending.back());
            level.pending.pop_back();
            FileDescriptor child = OpenFolderAt(current.Get(), name.c_str());
            Level below;
            if (child.Valid() && Identify(child.Get(), below)) {
                below.name = name;
                levels.push_back(std::move(below));
                current = std::move(child);
            } else if (!child.Valid()) {
                UnlinkIn(current.Get(), name.c_str(), 0, level.madeWritable);
            }
            continue;
        }
        if (levels.size() == 1) return;
        // Emptied as far as it goes: up to the parent, which removes it.
        const std::string name = std::move(level.name);
        levels.pop_back();
        FileDescriptor parent = OpenFolderAt(current.Get(), "..");
        if (!parent.Valid() || !IsFolder(parent.Get(), levels.back())) return;
        current = std::move(parent);
        UnlinkIn(current.Get(), name.c_str(), AT_REMOVEDIR, levels.back().madeWritable);
    }
}

}  // namespace

void TQNSysfn::DeleteDir(std::string_view folder) {
    if (folder.empty()) return;
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(std::filesystem::path(folder), error);
    if (error || canonical == "/") return;

    // The last component is the one that may be a link; the path up to it
    // is resolved as the system resolves it. "." and ".." name no entry of
    // their own, so such a path is taken in its resolved form.
    std::string text(folder);
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    const size_t slash = text.rfind('/');
    std::string parentPath = slash == std::string::npos ? "." : text.substr(0, std::max<size_t>(slash, 1));
    std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    if (name == "." || name == ".." || name.empty()) {
        parentPath = canonical.parent_path().string();
        name = canonical.filename().string();
    }

    const FileDescriptor parent(open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.Valid()) return;
    const FileDescriptor self = OpenFolderAt(parent.Get(), name.c_str());
    if (self.Valid()) {
        DeleteContents(self.Get());
        unlinkat(parent.Get(), name.c_str(), AT_REMOVEDIR);
        return;
    }
    // A link given as the folder goes as a link; a plain file is no folder
    // and stays.
    struct stat status {};
    if (fstatat(parent.Get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode)) {
        unlinkat(parent.Get(), name.c_str(), 0);
    }
}

}  // namespace qnutils
