#pragma once
// The start page of a launcher that carries no package, and the test that
// decides whether it can be opened.

#include <string>
#include <vector>

namespace launcher {

// From command-line parameter 1 (none counts as ""): blank (every
// character at most U+0020) gives `folder` + "index.htm"; an absolute path
// (beginning with "/") is used unchanged; anything else is joined to
// `folder` as it stands, blanks included. `folder` ends in "/".
std::string CommandLineStartPage(const std::string& folder, const std::vector<std::string>& parameters);

// Whether `path` names an existing regular file (links followed); a folder
// or anything else does not count.
bool StartPageExists(const std::string& path);

}  // namespace launcher
