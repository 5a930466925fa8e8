/*
 * Checks every archive member once and keeps a compact plan of them, then picks what each
 * extraction writes. The constructor parses each name with ParseMemberName, decides file or folder
 * from the stored Unix mode or a trailing separator, appends the checked name to one shared buffer
 * and records an entry pointing into it. It then sorts entry positions by path, so that a file
 * which another member treats as a folder shows up as a neighbour. Select walks the entries in
 * archive order to choose the writes, then walks the path order to count each needed folder once.
 */
#include "platform/zip/extraction_plan.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>

#include "platform/base/text_error.h"
#include "platform/zip/member_path.h"

namespace platform::zip {
namespace {

constexpr uint8_t kHostDarwin = 19;  // stores Unix modes like kHostUnix
constexpr uint32_t kDosReadOnly = 0x01;

[[noreturn]] void Refuse(std::string_view name, const std::string& reason) {
    throw TextError("zip: member \"" + std::string(name) + "\" refused: " + reason);
}

// The Unix mode sits in the high 16 bits of the external attributes; when those are zero no mode
// was stored, and the member is judged by its name instead.
bool HasUnixMode(const ZipMember& member) {
    return (member.hostSystem == kHostUnix || member.hostSystem == kHostDarwin) && (member.externalAttributes >> 16) != 0;
}

uint32_t UnixMode(const ZipMember& member) { return member.externalAttributes >> 16; }

uint32_t FileMode(const ZipMember& member) {
    // Only the permission bits are kept, with owner read added: a stored 0100200 (regular, owner
    // write only) gives 0200 | 0400 = 0600. A mode with no permission bits at all falls through to
    // 0644.
    if (HasUnixMode(member) && (UnixMode(member) & 0777) != 0) return (UnixMode(member) & 0777) | S_IRUSR;
    if (!HasUnixMode(member) && member.hostSystem == kHostDos && (member.externalAttributes & kDosReadOnly) != 0) {
        return 0444;
    }
    return 0644;
}

// Whether the member is a folder; refuses what is neither a file nor one.
bool IsFolder(const ZipMember& member, const MemberPath& path) {
    if (!HasUnixMode(member)) return path.folder;
    // A type of 0 means only permission bits were stored, so such a member is judged by its name,
    // like a regular file.
    const uint32_t type = UnixMode(member) & S_IFMT;
    if (type == S_IFDIR) return true;
    if (type != S_IFREG && type != 0) Refuse(member.name, type == S_IFLNK ? "a symbolic link" : "not a file or folder");
    return path.folder;
}

// Orders paths part by part ("/" before any other byte), so that a path
// comes right before the paths below it: "a", "a/b", "a!".
bool PathBefore(std::string_view a, std::string_view b) {
    // Example: for "a/b" against "a!" the first difference is '/' against '!', and "a/b" comes
    // first even though '!' is the lower byte.
    const auto [atA, atB] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    // When a is a prefix of b, a comes first unless the two are equal.
    if (atA == a.end()) return atB != b.end();
    if (atB == b.end()) return false;
    if (*atA == '/' || *atB == '/') return *atA == '/';
    return static_cast<unsigned char>(*atA) < static_cast<unsigned char>(*atB);
}

// Whether `below` is `path` itself or a path below it.
bool AtOrBelow(std::string_view below, std::string_view path) {
    // The byte after the prefix must be '/', so "ab" is not below "a".
    return below.substr(0, path.size()) == path && (below.size() == path.size() || below[path.size()] == '/');
}

// The number of leading parts two paths share.
size_t SharedParts(std::string_view a, std::string_view b) {
    // Example: "a/b" and "a/b/c" differ where "a/b" ends and the other has '/', so one slash
    // counted plus the ended part gives 2. "a/bc" and "a/bd" give 1. An empty path gives 0.
    const auto [atA, atB] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    size_t shared = static_cast<size_t>(std::count(a.begin(), atA, '/'));
    const bool partEndsInA = atA == a.end() || *atA == '/';
    const bool partEndsInB = atB == b.end() || *atB == '/';
    if (atA != a.begin() && partEndsInA && partEndsInB) ++shared;
    return shared;
}

// With no '/', find returns npos and the whole path is the first part; in LastPart, npos + 1 wraps
// to 0 and likewise gives the whole path.
std::string_view FirstPart(std::string_view path) { return path.substr(0, path.find('/')); }

std::string_view LastPart(std::string_view path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

ExtractionPlan::ExtractionPlan(const std::vector<ZipMember>& members) {
    // byPath_ holds positions as uint32_t.
    if (members.size() > std::numeric_limits<uint32_t>::max()) {
        throw TextError("zip: more than " + std::to_string(std::numeric_limits<uint32_t>::max()) + " members");
    }
    // A checked path is never longer than its raw name, because parts are only dropped and
    // separators kept one for one, so this reserve is enough for names_.
    size_t nameBytes = 0;
    for (const ZipMember& member : members) nameBytes += member.name.size();
    names_.reserve(nameBytes);
    entries_.reserve(members.size());
    for (const ZipMember& member : members) {
        std::string reason;
        const std::optional<MemberPath> path = ParseMemberName(member.name, reason);
        if (!path) Refuse(member.name, reason);
        const bool folder = IsFolder(member, *path);
        // A folder without parts is the root itself ("./"), which exists.
        if (path->depth == 0) {
            if (!folder) Refuse(member.name, "an empty name");
            continue;
        }
        PlannedEntry entry;
        entry.index = member.index;
        // A folder's size is forced to 0, so it adds nothing to room checks or progress totals.
        entry.size = folder ? 0 : member.size;
        entry.nameOffset = names_.size();
        // These narrowings fit: ParseMemberName limits names to 4095 bytes and depth to
        // kMaxMemberDepth.
        entry.nameLength = static_cast<uint32_t>(path->path.size());
        entry.depth = static_cast<uint16_t>(path->depth);
        entry.mode = static_cast<uint16_t>(FileMode(member));
        entry.folder = folder;
        names_ += path->path;
        entries_.push_back(entry);
    }

    byPath_.resize(entries_.size());
    std::iota(byPath_.begin(), byPath_.end(), 0u);
    std::sort(byPath_.begin(), byPath_.end(), [this](uint32_t a, uint32_t b) {
        const std::string_view nameA = Name(entries_[a]);
        const std::string_view nameB = Name(entries_[b]);
        if (nameA != nameB) return PathBefore(nameA, nameB);
        // Among equal paths files come first, then archive position decides, so the sort gives the
        // same order every time.
        if (entries_[a].folder != entries_[b].folder) return !entries_[a].folder;
        return a < b;
    });
    // In that order whatever lies at or below a file's path follows the
    // file: only a file of the same name may.
    std::optional<uint32_t> clash;
    for (size_t i = 0; i + 1 < byPath_.size(); ++i) {
        const PlannedEntry& file = entries_[byPath_[i]];
        const PlannedEntry& next = entries_[byPath_[i + 1]];
        // Only a file followed by something at or below its path matters.
        if (file.folder || !AtOrBelow(Name(next), Name(file))) continue;
        // Two files of one name are not a clash; a folder of the same name, or anything below the
        // file, is.
        if (!next.folder && next.nameLength == file.nameLength) continue;
        // The refusal names the later member of each clashing pair, and the earliest of those
        // overall. Example: file "a" (0) and file "a/b" (1) sort as "a", "a/b", so "a/b" is
        // refused.
        const uint32_t later = std::max(byPath_[i], byPath_[i + 1]);
        clash = std::min(clash.value_or(later), later);
    }
    if (clash) Refuse(Name(entries_[*clash]), "a file and a folder of one name");
}

Extraction ExtractionPlan::Select(const UnzipOptions& options) const {
    // The reserved names are compared exactly, byte for byte.
    const auto reserved = [&](std::string_view name) {
        return std::find(options.reservedNames.begin(), options.reservedNames.end(), name) !=
               options.reservedNames.end();
    };
    Extraction extraction;
    std::vector<bool> selected(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) {
        const PlannedEntry& entry = entries_[i];
        const std::string_view name = Name(entry);
        // Every entry's first part is checked, even for entries the mask or options leave out, so
        // a reserved name anywhere refuses the extraction.
        if (reserved(FirstPart(name))) Refuse(name, "a reserved name");
        if (entry.folder && !options.recreateFolders) continue;
        std::string_view path = name;
        if (!entry.folder) {
            const std::string_view file = LastPart(name);
            // The mask never sees a '/', because only the last part is matched.
            if (fnmatch(options.fileMask.c_str(), std::string(file).c_str(), FNM_CASEFOLD) != 0) continue;
            if (!options.recreateFolders) {
                path = file;
                if (reserved(file)) Refuse(name, "a reserved name");
            }
        }
        selected[i] = true;
        // The path points into names_, so the Extraction is valid only while the plan lives.
        extraction.writes.push_back({&entry, path});
    }
    if (!options.recreateFolders) return extraction;

    // In path order each selected entry's folders are those of the one
    // before it as far as the two share parts, and new below that.
    std::string_view previous;
    for (const uint32_t position : byPath_) {
        if (!selected[position]) continue;
        const PlannedEntry& entry = entries_[position];
        // A file's last part is the file itself, so only the parts above it are folders.
        const size_t folders = entry.folder ? entry.depth : entry.depth - 1u;
        // Example: "a/b/f" after nothing adds 2 (a, a/b); then "a/c/g" shares 1 part and adds 1
        // (a/c). The min covers a repeated file "a/f": 2 shared parts exceed its 1 folder, so it
        // adds 0.
        extraction.folders += folders - std::min(folders, SharedParts(previous, Name(entry)));
        previous = Name(entry);
    }
    return extraction;
}

}  // namespace platform::zip
