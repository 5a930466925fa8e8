#pragma once
// The names in an open folder, for the walks of TQNSysfn.

#include <string>
#include <vector>

namespace qnutils {

// Every entry's name but "." and "..", read through a copy of `folderFd`
// (which stays open and untouched); empty when the folder cannot be read.
std::vector<std::string> FolderEntries(int folderFd);

}  // namespace qnutils
