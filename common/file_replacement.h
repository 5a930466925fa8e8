#pragma once
// FileReplacement: writes a new file in place of another in one step. The
// new content goes to a temporary file beside the target, renamed over the
// target by Commit; a replacement that is never committed removes its
// temporary file and leaves the target as it was. Readers of the target see
// the old file or the whole new one, never a part.
//
// While it lives it holds the target's lock exclusively (LockedFile), so a
// player or recorder that has the target open makes Begin fail, and none can
// open it until the replacement is done. The new file is not synced to disk
// before the rename.
//
// The temporary file is also removed when the program ends on a signal
// (platform::RemoveFilesOnSignals, for programs that opt in).
//
// Used by one thread; Begin once, then Commit at most once.

#include <filesystem>
#include <string>

#include "common/locked_file.h"
#include "platform/base/file_descriptor.h"
#include "platform/base/removal_on_signal.h"

namespace common {

class FileReplacement {
public:
    FileReplacement() = default;
    // Removes the temporary file unless committed.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Prepares to replace `target`; a symbolic link is followed to the file
    // it names, which is what gets replaced. Refused, with `reason` set, when
    // the target is the file `keep` names (the same file by any path: link,
    // hard link), when it exists but is not a regular file, when somebody
    // holds it open (its lock), or when no temporary file can be made in its
    // folder. A target that does not exist yet is fine.
    bool Begin(const std::string& target, const std::string& keep, std::string& reason);
    // The temporary file, empty before Begin succeeded. It exists, empty,
    // for the caller to write.
    const std::string& TemporaryPath() const { return temporary_; }
    // The temporary file as Begin created it, open for writing; handed out
    // once (nothing afterwards). Write through it, never by the name: the
    // folder's other writers could have put a link there by now.
    platform::FileDescriptor TakeTemporaryFile() { return std::move(temporaryFile_); }
    // Renames the temporary file over the target. False, with `reason` set
    // and the temporary file removed, when the rename fails.
    bool Commit(std::string& reason);

private:
    void Discard();

    std::filesystem::path target_;
    std::string temporary_;
    platform::FileDescriptor temporaryFile_;
    platform::RemovalOnSignal removal_;  // the temporary file, for a program that opted in
    LockedFile targetLock_;  // held from Begin until the replacement is done
};

}  // namespace common
