#pragma once
// PackageArchive: the copy of a courseware package's archive in its
// extraction folder, opened, listed and checked once; the language files
// and then the whole courseware are extracted from it into that folder.
// The main window lets it go when the extraction ends, refused, failed or
// done. Main thread only.
//
// Its listing and plan are the most memory the launcher holds before its
// page opens, in many small blocks that the heap would keep after they are
// freed: letting it go hands the heap's free pages back to the system.

#include <memory>
#include <string>

#include "platform/base/file_descriptor.h"
#include "platform/zip/folder_target.h"

namespace platform::zip {
class Unzipper;
struct UnzipOptions;
}  // namespace platform::zip

namespace launcher {

// The folder at `folder`, not through a link. Throws platform::TextError
// when it cannot be opened.
platform::FileDescriptor OpenPackageFolder(const std::string& folder);

class PackageArchive {
public:
    // Opens the file `name` in `folder` (which ends in "/"); `probe`
    // learns the room in the folder. Throws platform::TextError when the
    // file cannot be read or a member is refused.
    PackageArchive(const std::string& folder, const std::string& name,
                   platform::zip::FolderTarget::SpaceProbe probe = platform::zip::FolderTarget::FileSystemSpace);
    ~PackageArchive();
    PackageArchive(const PackageArchive&) = delete;
    PackageArchive& operator=(const PackageArchive&) = delete;

    // Extracts the members `options` select into the folder.
    void Unzip(platform::zip::Unzipper& unzipper, const platform::zip::UnzipOptions& options);

private:
    struct Contents;
    std::string folder_;
    platform::zip::FolderTarget::SpaceProbe probe_;
    std::unique_ptr<Contents> contents_;
};

}  // namespace launcher
