/*
 * Builds ZIP archives with libzip, then edits their bytes for cases libzip will not write.
 * WriteZip adds each entry as a folder or a buffer, sets its method and Unix mode, and closes the
 * archive. It then overwrites the temporary names of entries whose UTF-8 names go in unmarked.
 * ZipBytes runs WriteZip in a temporary folder. WithDeclaredSize and PackageBytes work on finished
 * bytes.
 */
#include "tests/support/zip_builder.h"

#include <zip.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "platform/base/byte_order.h"
#include "platform/base/text.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace testsupport {
namespace {

[[noreturn]] void Fail(const std::string& what, zip_t* archive) {
    // The reason is read before zip_discard frees the archive together with its error. With no
    // archive, the reason stays empty.
    const std::string reason = archive != nullptr ? zip_strerror(archive) : "";
    if (archive != nullptr) zip_discard(archive);
    throw std::runtime_error("zip builder: " + what + ": " + reason);
}

// libzip writes a valid UTF-8 name only with the UTF-8 mark, so an
// unmarked one goes in as an ASCII stand-in of its length, which is then
// replaced in the local and central headers (no checksum covers names).
bool NeedsStandIn(const ZipEntrySpec& entry) {
    // Example: "é.txt" with utf8Flag false qualifies. "a.txt" is written as given, and so is a
    // name that is not valid UTF-8.
    return !entry.utf8Flag && platform::IsValidUtf8(entry.name) &&
           std::any_of(entry.name.begin(), entry.name.end(), [](char c) { return (c & 0x80) != 0; });
}

std::string StandIn(const ZipEntrySpec& entry, size_t index) {
    // The name has the same length as the real one, so the later replacement moves no offsets. The
    // first letter follows the index modulo 26: entries 1 and 27 both start with 'B'.
    std::string name(entry.name.size(), '\x7F');
    name[0] = static_cast<char>('A' + index % 26);
    return name;
}

}  // namespace

void WriteZip(const std::filesystem::path& path, const std::vector<ZipEntrySpec>& entries) {
    if (entries.empty()) {
        // Four signature bytes and 18 zero bytes make the 22-byte empty archive, written without
        // libzip.
        WriteFileBytes(path, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
        return;
    }
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive == nullptr) throw std::runtime_error("zip builder: cannot create " + path.string());
    for (size_t i = 0; i < entries.size(); ++i) {
        const ZipEntrySpec& entry = entries[i];
        const std::string name = NeedsStandIn(entry) ? StandIn(entry, i) : entry.name;
        const bool folder = !entry.name.empty() && entry.name.back() == '/' && entry.data.empty();
        const zip_flags_t encoding = entry.utf8Flag ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_CP437;
        zip_int64_t index = -1;
        if (folder) {
            index = zip_dir_add(archive, name.c_str(), encoding);
        } else {
            zip_source_t* source = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
            if (source == nullptr) Fail("no source", archive);
            index = zip_file_add(archive, name.c_str(), source, encoding);
            // libzip takes ownership of the source only when the add succeeds, so on failure it is
            // freed here before Fail discards the archive.
            if (index < 0) zip_source_free(source);
        }
        if (index < 0) Fail("cannot add " + entry.name, archive);
        const auto at = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(archive, at, entry.store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) != 0) {
            Fail("cannot set the method of " + entry.name, archive);
        }
        if (entry.unixMode &&
            zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, *entry.unixMode << 16) != 0) {
            Fail("cannot set the attributes of " + entry.name, archive);
        }
    }
    if (zip_close(archive) != 0) Fail("cannot write " + path.string(), archive);
    std::string bytes = ReadFileBytes(path);
    bool replaced = false;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!NeedsStandIn(entries[i])) continue;
        const std::string standIn = StandIn(entries[i], i);
        // The search resumes one byte later each time, so every copy of the name is found and
        // replaced.
        for (size_t at = bytes.find(standIn); at != std::string::npos; at = bytes.find(standIn, at + 1)) {
            bytes.replace(at, standIn.size(), entries[i].name);
            replaced = true;
        }
    }
    if (replaced) WriteFileBytes(path, bytes);
}

std::string ZipBytes(const std::vector<ZipEntrySpec>& entries) {
    const TempDir temp;
    WriteZip(temp / "archive.zip", entries);
    return ReadFileBytes(temp / "archive.zip");
}

std::string WithDeclaredSize(std::string archive, const std::string& name, uint32_t size) {
    // Signature, where the uncompressed size, the name's length and the
    // name lie in a local and in a central header.
    struct Header {
        uint32_t signature;
        size_t sizeAt;
        size_t nameLengthAt;
        size_t nameAt;
    };
    for (const Header header : {Header{0x04034b50, 22, 26, 30}, Header{0x02014b50, 24, 28, 46}}) {
        uint8_t signature[4];
        platform::WriteLe32(signature, header.signature);
        const std::string_view mark(reinterpret_cast<const char*>(signature), 4);
        for (size_t at = archive.find(mark); at != std::string::npos; at = archive.find(mark, at + 1)) {
            // A signature too close to the end to hold a whole header ends the search for that
            // header kind.
            if (at + header.nameAt > archive.size()) break;
            const auto* bytes = reinterpret_cast<const uint8_t*>(archive.data() + at);
            // The name length is read as little-endian 16 bits: bytes 0x08 0x00 give 8.
            const size_t nameLength = bytes[header.nameLengthAt] | bytes[header.nameLengthAt + 1] << 8;
            if (archive.compare(at + header.nameAt, nameLength, name) != 0 || nameLength != name.size()) continue;
            // Only the uncompressed size field is rewritten; the data and the compressed size are
            // left as they were.
            platform::WriteLe32(reinterpret_cast<uint8_t*>(archive.data() + at + header.sizeAt), size);
        }
    }
    return archive;
}

std::string PackageBytes(const std::string& image, const std::string& archive, std::optional<int32_t> offset) {
    uint8_t trailer[7];
    // By default the offset is image.size(), where the archive begins. A 1000-byte image gives E8
    // 03 00 00, followed by "EXE".
    platform::WriteLe32(trailer, static_cast<uint32_t>(offset.value_or(static_cast<int32_t>(image.size()))));
    trailer[4] = 'E';
    trailer[5] = 'X';
    trailer[6] = 'E';
    return image + archive + std::string(reinterpret_cast<const char*>(trailer), sizeof trailer);
}

}  // namespace testsupport
