#include "platform/zip/extraction_plan.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <memory>

#include "platform/base/text_error.h"
#include "platform/zip/member_path.h"

namespace platform::zip {
namespace {

constexpr uint8_t kHostDarwin = 19;  // stores Unix modes like kHostUnix
constexpr uint32_t kDosReadOnly = 0x01;

[[noreturn]] void Refuse(const ZipMember& member, const std::string& reason) {
    throw TextError("zip: member \"" + member.name + "\" refused: " + reason);
}

bool HasUnixMode(const ZipMember& member) {
    return (member.hostSystem == kHostUnix || member.hostSystem == kHostDarwin) && (member.externalAttributes >> 16) != 0;
}

uint32_t UnixMode(const ZipMember& member) { return member.externalAttributes >> 16; }

uint32_t FileMode(const ZipMember& member) {
    if (HasUnixMode(member) && (UnixMode(member) & 0777) != 0) return (UnixMode(member) & 0777) | S_IRUSR;
    if (!HasUnixMode(member) && member.hostSystem == kHostDos && (member.externalAttributes & kDosReadOnly) != 0) {
        return 0444;
    }
    return 0644;
}

// Every path the archive would make, as a tree of parts, so that a path
// that is a file for one member and a folder for another is found without
// building every prefix as a string.
class PathTree {
public:
    // False when the path clashes with one added before.
    bool Add(const std::vector<std::string>& parts, bool folder) {
        Node* node = &root_;
        for (size_t i = 0; i < parts.size(); ++i) {
            const bool last = i + 1 == parts.size();
            auto& child = node->children[parts[i]];
            if (!child) child = std::make_unique<Node>();
            node = child.get();
            if (last && !folder) {
                if (node->folder || !node->children.empty()) return false;
                node->file = true;
            } else {
                if (node->file) return false;
                node->folder = true;
            }
        }
        return true;
    }

private:
    struct Node {
        bool file = false;
        bool folder = false;
        std::map<std::string, std::unique_ptr<Node>> children;
    };
    Node root_;
};

}  // namespace

std::vector<PlannedEntry> PlanExtraction(const std::vector<ZipMember>& members, const UnzipOptions& options) {
    const auto reserved = [&](const std::string& name) {
        return std::find(options.reservedNames.begin(), options.reservedNames.end(), name) !=
               options.reservedNames.end();
    };
    std::vector<PlannedEntry> plan;
    PathTree tree;
    for (const ZipMember& member : members) {
        std::string reason;
        const std::optional<MemberPath> path = ParseMemberName(member.name, reason);
        if (!path) Refuse(member, reason);

        bool folder = path->folder;
        if (HasUnixMode(member)) {
            const uint32_t type = UnixMode(member) & S_IFMT;
            if (type == S_IFDIR) {
                folder = true;
            } else if (type != S_IFREG && type != 0) {
                Refuse(member, type == S_IFLNK ? "a symbolic link" : "not a file or folder");
            }
        }
        // A folder without parts is the root itself ("./"), which exists.
        if (path->parts.empty()) {
            if (!folder) Refuse(member, "an empty name");
            continue;
        }
        if (!tree.Add(path->parts, folder)) Refuse(member, "a file and a folder of one name");
        if (reserved(path->parts.front())) Refuse(member, "a reserved name");

        PlannedEntry entry;
        entry.index = member.index;
        entry.name = JoinParts(path->parts);
        entry.folder = folder;
        entry.size = folder ? 0 : member.size;
        entry.mode = FileMode(member);
        if (folder) {
            if (!options.recreateFolders) continue;
            entry.target = path->parts;
        } else {
            if (fnmatch(options.fileMask.c_str(), path->parts.back().c_str(), FNM_CASEFOLD) != 0) continue;
            entry.target = options.recreateFolders ? path->parts : std::vector<std::string>{path->parts.back()};
            if (reserved(entry.target.front())) Refuse(member, "a reserved name");
        }
        plan.push_back(std::move(entry));
    }
    return plan;
}

}  // namespace platform::zip
