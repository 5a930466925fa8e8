#pragma once
// FolderTarget: extraction into a folder on disk. Every step goes through
// descriptors (openat, mkdirat, unlinkat) with O_NOFOLLOW from the folder
// opened once, so no path is resolved twice and no link, present or
// planted, is followed. Folders are made 0700 (their owner can always
// empty them); a replaced file is unlinked first and made anew, so nothing
// is ever written through an existing name.
//
// Room: an archive of a few megabytes may declare gigabytes, and the
// folder may lie in memory (a tmpfs $TMPDIR). CheckRoom refuses an
// extraction whose files (each rounded up to whole blocks) and folders (a
// block each, every folder on the files' paths included) would leave less
// than kSpareBytes of the file system free, or whose files and folders
// would leave less than kSpareEntries free inodes.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/zip/unzip_target.h"

namespace platform::zip {

// What the file system holding a folder has left for its user.
struct FolderSpace {
    uint64_t freeBytes = 0;
    uint64_t blockSize = 0;
    // Free inodes; none for a file system that does not count them.
    std::optional<uint64_t> freeEntries;
};

class FolderTarget : public UnzipTarget {
public:
    static constexpr uint64_t kSpareBytes = 16u << 20;
    static constexpr uint64_t kSpareEntries = 64;

    // The space of the file system holding the open folder `folderFd`;
    // none when it cannot be learnt.
    using SpaceProbe = std::function<std::optional<FolderSpace>(int folderFd)>;
    // fstatvfs: the bytes and inodes free to an unprivileged user.
    static std::optional<FolderSpace> FileSystemSpace(int folderFd);

    // Takes `folder` (an existing folder, not a link). Throws
    // platform::TextError when it cannot be opened.
    explicit FolderTarget(const std::string& folder, SpaceProbe probe = FileSystemSpace);

    // Also refuses when the space cannot be learnt.
    void CheckRoom(const Extraction& extraction) override;
    void MakeFolder(std::string_view path) override;
    FileDescriptor CreateFile(std::string_view path, uint32_t mode) override;

private:
    // The folder `folder` (a leading part of `path`, which failures name),
    // made where missing.
    FileDescriptor OpenFolder(std::string_view folder, std::string_view path);

    FileDescriptor root_;
    SpaceProbe probe_;
};

}  // namespace platform::zip
