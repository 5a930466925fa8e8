#include "folderopener/shell_open.h"

#include <string>

#include "folderopener/folder_uri.h"
#include "platform/base/spawn_program.h"

namespace folderopener {

bool ShellOpenFolder(const std::filesystem::path& folder) {
    if (folder.empty()) return false;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    if (error || !std::filesystem::is_directory(absolute, error)) return false;

    platform::SpawnRequest request;
    request.program = "xdg-open";
    request.searchPath = true;
    request.arguments = {FileUri(absolute.string())};
    return platform::SpawnProgram(request).has_value();
}

}  // namespace folderopener
