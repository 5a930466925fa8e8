/*
 * Makes the temporary file once, keeps its descriptor, and hands out duplicates of it positioned
 * at the start; Rewrite empties that same file on every call instead of making a new name.
 */
#include "wmcutter/temp_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

namespace wmcutter {
namespace {

constexpr char kSuffix[] = ".tmp";

}  // namespace

TempFile::TempFile(std::string outputPath) : outputPath_(std::move(outputPath)) {}

TempFile::~TempFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
}

platform::FileDescriptor TempFile::Rewrite() {
    if (!file_.Valid()) {
        std::string name = outputPath_ + ".XXXXXX" + kSuffix;
        std::vector<char> buffer(name.begin(), name.end());
        buffer.push_back('\0');
        // The suffix length of 4 tells mkostemps that the random X's sit before ".tmp", which
        // stays at the end of the name.
        platform::FileDescriptor made(::mkostemps(buffer.data(), sizeof kSuffix - 1, O_CLOEXEC));
        if (!made.Valid()) return {};
        path_ = buffer.data();
        file_ = std::move(made);
        removal_ = platform::RemovalOnSignal(path_);
    }
    if (::ftruncate(file_.Get(), 0) != 0) return {};
    return Duplicate();
}

platform::FileDescriptor TempFile::Reopen() const { return Duplicate(); }

platform::FileDescriptor TempFile::Duplicate() const {
    // Duplicates share the file's position, so this rewind also positions the descriptor being
    // returned.
    if (!file_.Valid() || ::lseek(file_.Get(), 0, SEEK_SET) != 0) return {};
    return platform::FileDescriptor(::fcntl(file_.Get(), F_DUPFD_CLOEXEC, 0));
}

}  // namespace wmcutter
