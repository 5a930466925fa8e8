#include "folderopener/shell_open.h"

#include <fcntl.h>
#include <spawn.h>

#include <string>

#include "folderopener/folder_uri.h"

extern char** environ;

namespace folderopener {
namespace {

// posix_spawn's list of things to do in the child, freed with its holder.
class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;

    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

}  // namespace

bool ShellOpenFolder(const std::filesystem::path& folder) {
    if (folder.empty()) return false;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    if (error || !std::filesystem::is_directory(absolute, error)) return false;

    std::string program = "xdg-open";
    std::string uri = FileUri(absolute.string());
    char* argv[] = {program.data(), uri.data(), nullptr};
    SpawnActions actions;
    if (posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0) != 0) return false;
    pid_t child = 0;
    return posix_spawnp(&child, program.c_str(), actions.get(), nullptr, argv, environ) == 0;
}

}  // namespace folderopener
