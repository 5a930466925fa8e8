#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/base/file_descriptor.h"
#include "qnutils/folder_entries.h"
#include "qnutils/tqn_sysfn.h"

// The walk holds each folder by a descriptor and names every entry relative
// to it (openat/unlinkat), so no path is resolved twice: an entry that is,
// or becomes, a symbolic link fails the O_NOFOLLOW open and is unlinked as
// the link it is, and a folder renamed away during the walk is still the
// one being emptied.

namespace qnutils {
namespace {

using platform::FileDescriptor;

FileDescriptor OpenFolderAt(int parent, const char* name) {
    return FileDescriptor(openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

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

void DeleteContents(int folder);

void DeleteEntry(int parent, const char* name, bool& parentMadeWritable) {
    const FileDescriptor child = OpenFolderAt(parent, name);
    if (child.Valid()) {
        DeleteContents(child.Get());
        UnlinkIn(parent, name, AT_REMOVEDIR, parentMadeWritable);
    } else {
        UnlinkIn(parent, name, 0, parentMadeWritable);
    }
}

void DeleteContents(int folder) {
    bool madeWritable = false;
    for (const std::string& name : FolderEntries(folder)) DeleteEntry(folder, name.c_str(), madeWritable);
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
