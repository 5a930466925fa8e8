/*
 * Picks the folder path from the environment and creates it with mode 0700 when it is absent. The
 * path is handed out only after checking, without following links, that it is a directory owned by
 * the effective user, with group and other rights removed. The name helpers build the socket file
 * names that both posters and ports rely on.
 */
#include "platform/ipc/runtime_folder.h"

#include "platform/base/debug_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform::ipc {
namespace {

std::filesystem::path ChosenFolder() {
    const char* overridden = std::getenv(kRuntimeFolderVariable);
    // An empty override is ignored; a non-empty one is used as given, even when relative, while
    // XDG_RUNTIME_DIR is used only when absolute.
    if (overridden != nullptr && *overridden != '\0') return overridden;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime == '/') return std::filesystem::path(runtime) / "kvd-ipc";
    return "/tmp/kvd-ipc-" + std::to_string(geteuid());
}

}  // namespace

std::optional<std::filesystem::path> RuntimeFolder() {
    const std::filesystem::path folder = ChosenFolder();
    // EEXIST alone proves nothing; the lstat checks below decide whether an existing path may be
    // used.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        DebugOutput("ipc: cannot make " + folder.string() + ": " + std::strerror(errno));
        return std::nullopt;
    }
    // lstat, so that a link planted under the folder's name is refused
    // rather than followed.
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
        DebugOutput("ipc: " + folder.string() + " is not a folder of this user");
        return std::nullopt;
    }
    // 077 masks the group and other bits: mode 0755 gives 0055, so chmod runs and leaves 0700.
    if ((info.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) {
        DebugOutput("ipc: cannot restrict " + folder.string());
        return std::nullopt;
    }
    return folder;
}

bool IsSafeName(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-';
        if (!ok) return false;
    }
    return true;
}

std::string ThreadSocketName(long processId) { return "thread-" + std::to_string(processId); }

std::string WindowSocketName(std::string_view className, long processId) {
    return "window-" + std::string(className) + "-" + std::to_string(processId);
}

}  // namespace platform::ipc
