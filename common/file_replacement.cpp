/*
 * Begin resolves the target, refuses the kept source or anything that is not a regular file, takes
 * the target's exclusive lock, and creates the temporary file beside it with removal on signal.
 * Commit renames the temporary file over the target, then drops the signal removal and the lock.
 * Discard, which the destructor also runs, closes and unlinks an uncommitted temporary file.
 */
#include "common/file_replacement.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/base/temporary_file.h"

namespace common {
namespace {

std::string ErrorText(int error) { return std::strerror(error); }

}  // namespace

FileReplacement::~FileReplacement() { Discard(); }

bool FileReplacement::Begin(const std::string& target, const std::string& keep, std::string& reason) {
    std::error_code error;
    // weakly_canonical follows links, so the stat, the lock and the rename all act on the file a
    // link names, not on the link itself.
    target_ = std::filesystem::weakly_canonical(target, error);
    if (error || target_.empty()) {
        reason = "cannot resolve " + target + ": " + error.message();
        return false;
    }

    struct stat targetInfo {};
    if (::stat(target_.c_str(), &targetInfo) == 0) {
        struct stat keepInfo {};
        // Comparing device and inode finds the source under any path, hard links included, where
        // comparing names would not.
        if (::stat(keep.c_str(), &keepInfo) == 0 && keepInfo.st_dev == targetInfo.st_dev &&
            keepInfo.st_ino == targetInfo.st_ino) {
            reason = target + " is the source recording";
            return false;
        }
        if (!S_ISREG(targetInfo.st_mode)) {
            reason = target + " is not a regular file";
            return false;
        }
        // Kept until the rename: whoever holds the target open now is not
        // disturbed, and nobody opens the old file in the meantime.
        if (!targetLock_.Open(target_.string(), LockedFile::Access::Read, LockedFile::Sharing::Exclusive)) {
            const int lockError = targetLock_.lastError();
            reason = lockError == EWOULDBLOCK ? target + " is open in a player or recorder"
                                              : "cannot open " + target + ": " + ErrorText(lockError);
            return false;
        }
    } else if (errno != ENOENT) {
        reason = "cannot reach " + target + ": " + ErrorText(errno);
        return false;
    }

    std::filesystem::path temporary;
    platform::FileDescriptor fd = platform::CreateTemporaryBeside(target_, temporary);
    if (!fd.Valid()) {
        reason = "cannot create a file beside " + target + ": " + ErrorText(errno);
        // Releases the lock taken above, so a failed Begin holds nothing.
        targetLock_.Close();
        return false;
    }
    temporary_ = temporary.string();
    temporaryFile_ = std::move(fd);
    removal_ = platform::RemovalOnSignal(temporary_);
    return true;
}

bool FileReplacement::Commit(std::string& reason) {
    if (temporary_.empty()) {
        reason = "nothing to commit";
        return false;
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        reason = "cannot rename " + temporary_ + " to " + target_.string() + ": " + ErrorText(errno);
        Discard();
        return false;
    }
    // With the name cleared, the destructor's Discard skips the unlink, since the file now lives
    // at the target's path.
    temporary_.clear();
    removal_.Drop();
    targetLock_.Close();
    return true;
}

void FileReplacement::Discard() {
    temporaryFile_.Close();
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    removal_.Drop();
    targetLock_.Close();
}

}  // namespace common
