#pragma once
// FolderTarget: extraction into a folder on disk. Every step goes through
// descriptors (openat, mkdirat, unlinkat) with O_NOFOLLOW from the folder
// opened once, so no path is resolved twice and no link, present or
// planted, is followed. Folders are made 0700 (their owner can always
// empty them); a replaced file is unlinked first and made anew, so nothing
// is ever written through an existing name.

#include "platform/zip/unzip_target.h"

namespace platform::zip {

class FolderTarget : public UnzipTarget {
public:
    // Takes `folder` (an existing folder, not a link). Throws
    // platform::TextError when it cannot be opened.
    explicit FolderTarget(const std::string& folder);

    void MakeFolder(const std::vector<std::string>& path) override;
    FileDescriptor CreateFile(const std::vector<std::string>& path, uint32_t mode) override;

private:
    // The folder of the first `count` parts of `path`, made where missing.
    FileDescriptor OpenFolder(const std::vector<std::string>& path, size_t count);

    FileDescriptor root_;
};

}  // namespace platform::zip
