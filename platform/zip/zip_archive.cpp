#include "platform/zip/zip_archive.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/base/ansi_text.h"
#include "platform/base/file_descriptor.h"
#include "platform/base/text.h"
#include "platform/base/text_error.h"

namespace platform::zip {
namespace {

constexpr size_t kBlockSize = 256 * 1024;

struct ArchiveCloser {
    // Nothing was changed, so the archive is discarded rather than written.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

[[noreturn]] void Fail(const std::string& what, const char* reason) {
    throw TextError("zip: " + what + ": " + reason);
}

// libzip gives a name unchanged when it is marked as UTF-8 (or is ASCII)
// even in its strict mode, and converts any other from code page 437; so
// the two forms differ exactly for a non-ASCII name without the mark.
bool MarkedUtf8(zip_t* archive, uint64_t index, std::string_view raw) {
    const char* strict = zip_get_name(archive, index, ZIP_FL_ENC_STRICT);
    return strict != nullptr && raw == strict;
}

std::string NameAsUtf8(std::string_view raw, bool utf8Flag) {
    // A marked name is UTF-8 whatever it holds; malformed bytes become
    // U+FFFD rather than being read as GBK.
    if (utf8Flag) return IsValidUtf8(raw) ? std::string(raw) : Utf16ToUtf8(Utf8ToUtf16(raw));
    return AnsiToUtf8(raw);
}

}  // namespace

struct ZipArchive::Handle {
    std::unique_ptr<zip_t, ArchiveCloser> archive;
};

ZipArchive::ZipArchive(int fd) : handle_(std::make_unique<Handle>()) {
    // libzip reads through stdio and closes the stream with the archive; it
    // gets a copy of the descriptor that keeps close-on-exec (zip_fdopen's
    // own dup would lose it).
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    FILE* stream = copy >= 0 ? fdopen(copy, "rb") : nullptr;
    if (stream == nullptr) {
        if (copy >= 0) close(copy);
        Fail("cannot open the archive", std::strerror(errno));
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_filep_create(stream, 0, -1, &error);
    if (source == nullptr) {
        fclose(stream);
        const std::string reason = zip_error_strerror(&error);
        zip_error_fini(&error);
        Fail("cannot open the archive", reason.c_str());
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (archive == nullptr) {
        zip_source_free(source);
        const std::string reason = zip_error_strerror(&error);
        zip_error_fini(&error);
        Fail("cannot open the archive", reason.c_str());
    }
    zip_error_fini(&error);
    handle_->archive.reset(archive);

    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0) Fail("cannot list the archive", zip_strerror(archive));
    members_.reserve(static_cast<size_t>(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<uint64_t>(i);
        zip_stat_t stat;
        zip_stat_init(&stat);
        const char* raw = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
        if (raw == nullptr || zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &stat) != 0) {
            Fail("cannot list member " + std::to_string(i), zip_strerror(archive));
        }
        ZipMember member;
        member.index = index;
        member.rawName = raw;
        member.utf8Flag = MarkedUtf8(archive, index, member.rawName);
        member.name = NameAsUtf8(member.rawName, member.utf8Flag);
        member.size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
        member.compressedSize = (stat.valid & ZIP_STAT_COMP_SIZE) ? stat.comp_size : 0;
        zip_uint8_t host = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive, index, 0, &host, &attributes) == 0) {
            member.hostSystem = host;
            member.externalAttributes = attributes;
        }
        members_.push_back(std::move(member));
    }
}

ZipArchive::~ZipArchive() = default;

void ZipArchive::Extract(uint64_t index, int out, const std::function<void(uint64_t written)>& progress) {
    if (index >= members_.size()) throw TextError("zip: no member " + std::to_string(index));
    const ZipMember& member = members_[index];
    zip_t* archive = handle_->archive.get();
    const std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive, index, 0));
    if (!file) Fail("cannot open " + member.name, zip_strerror(archive));

    // The buffer grows to the largest block needed so far.
    const size_t block = static_cast<size_t>(std::min<uint64_t>(std::max<uint64_t>(member.size, 1), kBlockSize));
    if (buffer_.size() < block) buffer_.resize(block);
    uint64_t written = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), buffer_.data(), buffer_.size());
        if (got < 0) Fail("cannot read " + member.name, zip_file_strerror(file.get()));
        if (got == 0) break;
        // libzip compares the size only at the member's end; a member that
        // inflates past its stored size is stopped here instead of filling
        // the disk first.
        written += static_cast<uint64_t>(got);
        if (written > member.size) Fail("cannot read " + member.name, "data beyond the stored size");
        if (!WriteAll(out, std::string_view(buffer_.data(), static_cast<size_t>(got)))) {
            Fail("cannot write " + member.name, std::strerror(errno));
        }
        if (progress) progress(written);
    }
    if (written != member.size) Fail("cannot read " + member.name, "data shorter than the stored size");
}

}  // namespace platform::zip
