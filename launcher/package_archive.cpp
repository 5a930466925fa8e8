/*
 * Opens the archive copy through a folder descriptor without following links, and keeps the parsed
 * archive and its extraction plan in a heap-held Contents. Each Unzip call extracts into a new
 * FolderTarget. malloc_trim returns the freed heap pages to the system both when construction
 * throws and when the object is destroyed.
 */
#include "launcher/package_archive.h"

#include <fcntl.h>
#include <malloc.h>

#include <cerrno>
#include <cstring>

#include "platform/base/file_descriptor.h"
#include "platform/base/text_error.h"
#include "platform/zip/extraction_plan.h"
#include "platform/zip/unzipper.h"
#include "platform/zip/zip_archive.h"

namespace launcher {
namespace {

using platform::FileDescriptor;

// The file `name` in `folder`, neither of them through a link.
FileDescriptor OpenInFolder(const std::string& folder, const std::string& name) {
    const FileDescriptor folderFd = OpenPackageFolder(folder);
    // O_NOFOLLOW makes openat refuse a link as the file. The folder descriptor closes on return,
    // while the file stays open.
    FileDescriptor file(openat(folderFd.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.Valid()) throw platform::TextError("cannot open " + folder + name + ": " + std::strerror(errno));
    return file;
}

}  // namespace

FileDescriptor OpenPackageFolder(const std::string& folder) {
    FileDescriptor fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.Valid()) throw platform::TextError("cannot open " + folder + ": " + std::strerror(errno));
    return fd;
}

struct PackageArchive::Contents {
    // plan is built from archive's member list, so archive must be declared, and therefore built,
    // first.
    explicit Contents(int fd) : archive(fd), plan(archive.Members()) {}
    platform::zip::ZipArchive archive;
    platform::zip::ExtractionPlan plan;
};

PackageArchive::PackageArchive(const std::string& folder, const std::string& name,
                               platform::zip::FolderTarget::SpaceProbe probe)
    : folder_(folder), probe_(std::move(probe)) {
    try {
        contents_ = std::make_unique<Contents>(OpenInFolder(folder, name).Get());
    } catch (...) {
        // A refused archive is let go here: what its listing took goes too.
        malloc_trim(0);
        throw;
    }
}

PackageArchive::~PackageArchive() {
    // Contents is freed before malloc_trim, so its blocks are already free when the heap is
    // trimmed.
    contents_.reset();
    malloc_trim(0);
}

void PackageArchive::Unzip(platform::zip::Unzipper& unzipper, const platform::zip::UnzipOptions& options) {
    platform::zip::FolderTarget target(folder_, probe_);
    unzipper.Unzip(contents_->archive, contents_->plan, target, options);
}

}  // namespace launcher
