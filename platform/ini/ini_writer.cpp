/*
 * Sets one key in INI text and writes the result back to the file; lines outside the changed or
 * added one are kept as they were. SetProfileString works on text alone: it rejects input that
 * would not read back as the same section and key. It then either rewrites the existing entry line
 * or adds the key after the section's last non-blank line. A section that is not found is appended
 * at the end, using the text's own line ending. WriteProfileString reads the file, runs
 * SetProfileString, writes the result to a temporary beside the target and renames it over the
 * target.
 */
#include "platform/ini/ini_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include "platform/base/file_descriptor.h"
#include "platform/base/temporary_file.h"
#include "platform/ini/ini_lines.h"

namespace platform {
namespace {

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// A line break anywhere is refused, as is an empty trimmed section or key. A "=" in the key would
// move the split, a key starting with ";" would read as a comment, and one starting with "[" could
// read as a header.
bool Writable(std::string_view section, std::string_view key, std::string_view value) {
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return false;
    section = ini::Trim(section);
    key = ini::Trim(key);
    if (section.empty() || key.empty()) return false;
    if (section.find(']') != std::string_view::npos) return false;
    if (key.find('=') != std::string_view::npos) return false;
    return key.front() != ';' && key.front() != '[';
}

// Takes the ending of the first line that has one, so a CRLF file stays CRLF; text with no ending
// at all gets "\n".
std::string_view LineEndingOf(std::string_view text, const std::vector<ini::IniLine>& lines) {
    for (const ini::IniLine& line : lines) {
        if (line.HasEnding()) return text.substr(line.contentEnd, line.next - line.contentEnd);
    }
    return "\n";
}

enum class ReadResult { Read, Missing, Failed };

// Only the permission bits (07777) are kept, to be restored on the replacement file. ENOENT is
// reported as Missing so that the caller creates the file.
ReadResult ReadWhole(const std::filesystem::path& path, std::string& text, mode_t& mode) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) return ReadResult::Failed;
    mode = info.st_mode & 07777;
    // A read interrupted by EINTR is retried; any other error fails the whole read.
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return ReadResult::Failed;
        }
        if (n == 0) return ReadResult::Read;
        text.append(buffer, static_cast<size_t>(n));
    }
}

// The function-local static is built on first use, and that first construction is itself
// thread-safe.
std::mutex& WriterMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

std::optional<std::string> SetProfileString(std::string_view text, std::string_view section, std::string_view key,
                                            std::string_view value) {
    if (!Writable(section, key, value)) return std::nullopt;
    section = ini::Trim(section);
    key = ini::Trim(key);
    const std::vector<ini::IniLine> lines = ini::SplitLines(text);
    const std::string eol(LineEndingOf(text, lines));
    std::string out;
    out.reserve(text.size() + section.size() + key.size() + value.size() + 8);

    const size_t header = ini::FindSection(text, lines, section);
    if (header == lines.size()) {
        out.append(text);
        // The new header must start on its own line: "[a]\nx=1" with section b, key k and value v
        // becomes "[a]\nx=1\n[b]\nk=v\n".
        if (!lines.empty() && !lines.back().HasEnding()) out += eol;
        out.append("[").append(section).append("]").append(eol);
        out.append(key).append("=").append(value).append(eol);
        return out;
    }

    const size_t end = ini::SectionEnd(lines, header);
    const size_t entry = ini::FindEntry(text, lines, header + 1, end, key);
    if (entry != end) {
        const ini::IniLine& line = lines[entry];
        out.append(text.substr(0, line.begin));
        // The indent and the name keep their original spelling and case, while the spacing around
        // "=" and the old value are dropped. Everything from contentEnd on is kept, including the
        // ending: "  Key = old\r\n" becomes "  Key=new\r\n".
        out.append(line.indent.In(text)).append(line.name.In(text)).append("=").append(value);
        out.append(text.substr(line.contentEnd));
        return out;
    }

    // after starts at the header, so a section with only blank lines gets the key right under its
    // header. Trailing blank lines stay after the new entry, keeping the gap before the next
    // section.
    size_t after = header;
    for (size_t i = header + 1; i < end; ++i) {
        if (lines[i].kind != ini::LineKind::Blank) after = i;
    }
    const ini::IniLine& line = lines[after];
    out.append(text.substr(0, line.next));
    if (!line.HasEnding()) out += eol;
    out.append(key).append("=").append(value).append(eol);
    out.append(text.substr(line.next));
    return out;
}

bool WriteProfileString(const std::filesystem::path& path, std::string_view section, std::string_view key,
                        std::string_view value) {
    // The lock serialises writers inside this process only.
    std::lock_guard lock(WriterMutex());
    std::filesystem::path target = path;
    std::error_code error;
    // Resolving the link makes rename replace the file it points to rather than the link itself.
    if (std::filesystem::is_symlink(path, error)) {
        target = std::filesystem::weakly_canonical(path, error);
        if (error) return false;
    }

    std::string text;
    mode_t mode = 0;
    const ReadResult read = ReadWhole(target, text, mode);
    // Missing goes on with empty text, which creates the file.
    if (read == ReadResult::Failed) return false;
    const auto updated = SetProfileString(text, section, key, value);
    if (!updated) return false;

    std::filesystem::path temporary;
    FileDescriptor fd = CreateTemporaryBeside(target, temporary);
    if (!fd.Valid()) return false;
    bool ok = WriteAll(fd.Get(), *updated);
    // The old mode is copied only for an existing file; a new file keeps the mode its temporary
    // was created with.
    if (ok && read == ReadResult::Read) ok = ::fchmod(fd.Get(), mode) == 0;
    // The data is synced before the rename makes it visible under the target's name.
    ok = ok && ::fsync(fd.Get()) == 0;
    // Close runs even after an earlier failure, so the descriptor is always released.
    ok = fd.Close() && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    // On any failure the temporary is removed and the target is left untouched.
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

}  // namespace platform
