#pragma once
// What an unzipper will write, worked out and checked before anything is
// written: a package is taken whole or refused whole.

#include <cstdint>
#include <string>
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

struct PlannedEntry {
    uint64_t index = 0;
    // The member's name with "/" separators, as events show it.
    std::string name;
    // Where it goes, relative to the root.
    std::vector<std::string> target;
    bool folder = false;
    uint64_t size = 0;
    // A file's permission bits: those stored without set-user-id,
    // set-group-id and sticky, always readable by its owner.
    uint32_t mode = 0644;
};

// Checks every member, selected or not, and lists the folders and selected
// files to write, in archive order; a folder member naming the root itself
// ("./") is passed over. Throws platform::TextError naming the first member
// refused: a name ParseMemberName refuses; a file without parts ("."); a
// symbolic link, device, FIFO, socket or other non-file by its Unix mode; a
// reserved name; a path that is a file for one member and a folder for
// another.
std::vector<PlannedEntry> PlanExtraction(const std::vector<ZipMember>& members, const UnzipOptions& options);

}  // namespace platform::zip
