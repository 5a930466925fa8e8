#pragma once
// Replacing a file's whole content so that a reader sees the old file or the
// new one, never a part: the bytes go to a new temporary file in the same
// folder, are flushed to the disk and renamed over the old name.

#include <filesystem>
#include <string_view>

namespace platform {

// Writes `bytes` as the new content of `path`. An existing file keeps its
// permission bits; a new one gets 0666 less the umask. A symbolic link is
// kept and its target replaced. On failure the old file is untouched and no
// temporary file is left. Returns false when nothing was written.
bool ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes);

}  // namespace platform
