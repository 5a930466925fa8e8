/*
 * Reads the trailer at the end of the package file to learn where the appended ZIP archive starts,
 * then streams the archive bytes to another descriptor. IsPacked sets zipOffset_. CopyArchive
 * measures the file again and checks the offset against that size.
 */
#include "launcher/courseware_package.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/base/text_error.h"

namespace launcher {
namespace {

constexpr int64_t kTrailerSize = 7;
constexpr size_t kCopyBlock = 1 << 20;

[[noreturn]] void Damaged(const std::string& why) { throw platform::TextError("damaged courseware package: " + why); }

// Exactly `size` bytes at `offset`; false at an error or the file's end.
bool ReadAt(int fd, void* buffer, size_t size, int64_t offset) {
    // pread may return fewer bytes than asked, so the loop advances the buffer and offset until
    // every byte has arrived. EINTR retries; end of file or an error gives false.
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        const ssize_t got = pread(fd, bytes, size, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        bytes += got;
        size -= static_cast<size_t>(got);
        offset += got;
    }
    return true;
}

int64_t FileSize(int fd) {
    struct stat status {};
    return fstat(fd, &status) == 0 ? status.st_size : -1;
}

}  // namespace

CoursewarePackage::CoursewarePackage(const std::string& path) : file_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (!file_.Valid()) throw platform::TextError("cannot open " + path + ": " + std::strerror(errno));
}

bool CoursewarePackage::IsPacked() {
    const int64_t size = FileSize(file_.Get());
    if (size < kTrailerSize) return false;
    uint8_t trailer[kTrailerSize];
    if (!ReadAt(file_.Get(), trailer, sizeof trailer, size - kTrailerSize)) return false;
    if (std::memcmp(trailer + 4, "EXE", 3) != 0) return false;
    // The first four trailer bytes are read little-endian and then made signed, so a value with
    // its top bit set becomes negative and CopyArchive refuses it.
    zipOffset_ = static_cast<int32_t>(platform::ReadLe32(trailer));
    return true;
}

void CoursewarePackage::CopyArchive(int out) const {
    const int64_t size = FileSize(file_.Get());
    if (size < kTrailerSize) Damaged("the file is shorter than its trailer");
    // The offset is outside input: it must point into the file, before the
    // trailer, or the length below would be negative or reach past the end.
    if (zipOffset_ < 0 || zipOffset_ > size - kTrailerSize) {
        Damaged("the archive offset " + std::to_string(zipOffset_) + " lies outside the file");
    }
    int64_t offset = zipOffset_;
    // For example, a 1000-byte file with offset 600 copies 393 bytes, positions 600 to 992, and
    // leaves out the 7 trailer bytes.
    int64_t left = size - kTrailerSize - zipOffset_;
    // The buffer holds at most one 1 MiB block and is smaller when the whole archive is. An empty
    // archive allocates nothing, and the loop does not run.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(left, kCopyBlock)));
    while (left > 0) {
        const size_t block = static_cast<size_t>(std::min<int64_t>(left, kCopyBlock));
        if (!ReadAt(file_.Get(), buffer.data(), block, offset)) Damaged("the archive cannot be read");
        if (!platform::WriteAll(out, std::string_view(reinterpret_cast<const char*>(buffer.data()), block))) {
            throw platform::TextError(std::string("cannot write the archive copy: ") + std::strerror(errno));
        }
        offset += static_cast<int64_t>(block);
        left -= static_cast<int64_t>(block);
    }
}

}  // namespace launcher
