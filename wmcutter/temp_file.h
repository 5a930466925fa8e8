#pragma once
// TempFile: the temporary file that the re-encoded head of a kept segment is
// written into, beside the output as "<output>.XXXXXX.tmp". It is made on
// first use with mkstemps (a new name nobody else holds, mode 0600), then
// rewritten in place through its descriptor for every head, never made
// again by name, and removed when the object goes, or when the program ends
// on a signal (platform::RemoveFilesOnSignals, for programs that opt in).
//
// One thread. The descriptors handed out share the file's position, so one
// is used at a time: the head's writer, then the reader that copies it.

#include <string>

#include "platform/base/file_descriptor.h"
#include "platform/base/removal_on_signal.h"

namespace wmcutter {

class TempFile {
public:
    // Names the output the file goes beside; nothing is made yet.
    explicit TempFile(std::string outputPath);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // The file emptied and positioned at its start, for writing; made on the
    // first call. An invalid descriptor when it cannot be made or emptied.
    platform::FileDescriptor Rewrite();
    // The file positioned at its start, for reading; invalid before the
    // first Rewrite.
    platform::FileDescriptor Reopen() const;
    // Its name; empty before the first Rewrite.
    const std::string& Path() const { return path_; }

private:
    platform::FileDescriptor Duplicate() const;

    std::string outputPath_;
    std::string path_;
    platform::FileDescriptor file_;
    platform::RemovalOnSignal removal_;  // the file, for a program that opted in
};

}  // namespace wmcutter
