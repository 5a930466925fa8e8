#pragma once
// ZIP archives and courseware packages made for tests and benchmarks, with
// libzip as the archiver (the suite itself writes no archives).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct ZipEntrySpec {
    std::string name;  // bytes as stored
    std::string data;
    // Marked as UTF-8 (a non-ASCII name gets bit 11); else stored as it is
    // without the mark, as archivers on the desktop platform do.
    bool utf8Flag = true;
    // Stored rather than deflated.
    bool store = false;
    // External attributes of a Unix host: the mode, type bits included.
    std::optional<uint32_t> unixMode;
};

// Writes the archive to `path` (replacing it); throws std::runtime_error
// when libzip fails. An empty list gives the 22-byte empty archive, which
// libzip itself would not write.
void WriteZip(const std::filesystem::path& path, const std::vector<ZipEntrySpec>& entries);
// The archive's bytes.
std::string ZipBytes(const std::vector<ZipEntrySpec>& entries);

// `archive` with the uncompressed size that its local and central headers
// declare for every member named `name` replaced by `size` (a hostile
// archive's claim; its data stays as it was).
std::string WithDeclaredSize(std::string archive, const std::string& name, uint32_t size);

// A courseware package: `image`, then `archive`, then the trailer (the
// offset, little-endian 32 bits, and "EXE"). The offset is the archive's
// start unless `offset` gives another.
std::string PackageBytes(const std::string& image, const std::string& archive,
                         std::optional<int32_t> offset = std::nullopt);

}  // namespace testsupport
