#pragma once
// Handing a folder to the desktop's file manager.

#include <filesystem>

namespace folderopener {

// Starts `xdg-open` (found on PATH) with the folder's file:// URI, its
// standard input on /dev/null, and does not wait for it: without a desktop
// environment xdg-open runs until the file manager it started closes. The
// URI form also keeps a folder named like an option ("-x") from reading as
// one. Nothing is started for an empty path or one that names no existing
// folder. Relative paths are taken from the current folder. True when
// xdg-open was started.
bool ShellOpenFolder(const std::filesystem::path& folder);

}  // namespace folderopener
