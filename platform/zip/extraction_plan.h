#pragma once
// What an unzipper will write, worked out and checked before anything is
// written: a package is taken whole or refused whole.
//
// ExtractionPlan checks an archive's members once; any number of
// extractions with their own options (the launcher's language files, then
// the whole courseware) then select from it. It keeps one record and the
// checked name of each member, names side by side in one buffer, so it
// takes about the size of the archive's central directory whatever the
// names' depth.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/zip/zip_member.h"

namespace platform::zip {

struct UnzipOptions {
    // Wildcard ("*", "?", "[...]") matched against each file member's file
    // name (the part after the last separator), case ignored (ASCII). Only
    // matching files are extracted.
    std::string fileMask = "*";
    // True: members go to their paths below the root, folders made on the
    // way and folder members made as folders. False: each selected file goes
    // straight into the root under its file name, and no folder is made.
    bool recreateFolders = true;
    // Names at the root that no member may take, as a file or as a folder.
    std::vector<std::string> reservedNames;
};

// A checked member: a folder or a file (never the root's own entry).
struct PlannedEntry {
    uint64_t index = 0;
    uint64_t size = 0;  // declared; 0 for a folder
    size_t nameOffset = 0;
    uint32_t nameLength = 0;
    uint16_t depth = 0;  // parts of the name
    // A file's permission bits: those stored without set-user-id,
    // set-group-id and sticky, always readable by its owner.
    uint16_t mode = 0644;
    bool folder = false;
};

// What one extraction writes, in archive order.
struct Extraction {
    struct Write {
        const PlannedEntry* entry = nullptr;
        // Where it goes: the entry's name, or a file's last part when
        // folders are not recreated.
        std::string_view path;
    };
    std::vector<Write> writes;
    // Every folder the extraction makes: the folder members' and each one
    // on a written file's path, counted once.
    uint64_t folders = 0;
};

class ExtractionPlan {
public:
    // Checks every member. Throws platform::TextError naming a member
    // refused: a name ParseMemberName refuses; a file without parts ("."); a
    // symbolic link, device, FIFO, socket or other non-file by its Unix
    // mode; a path that is a file for one member and a folder for another;
    // more than 2^32 - 1 members. A folder member naming the root itself
    // ("./") is passed over.
    explicit ExtractionPlan(const std::vector<ZipMember>& members);

    // Folders and files, in archive order.
    const std::vector<PlannedEntry>& Entries() const { return entries_; }
    // The entry's name, its parts joined with "/": its path below the root.
    std::string_view Name(const PlannedEntry& entry) const {
        return std::string_view(names_).substr(entry.nameOffset, entry.nameLength);
    }

    // The folders and selected files an extraction with `options` writes.
    // Throws platform::TextError naming the first member refused for a
    // reserved name at the root: any member's first part, or a selected
    // file's name when folders are not recreated. The result points into
    // the plan.
    Extraction Select(const UnzipOptions& options) const;

private:
    std::string names_;
    std::vector<PlannedEntry> entries_;
    // Positions in entries_ in the order of their paths, part by part
    // (a path before those below it), files before folders of one path.
    std::vector<uint32_t> byPath_;
};

}  // namespace platform::zip
