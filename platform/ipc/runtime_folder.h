#pragma once
// The per-user runtime folder that holds every message socket of the
// user's processes: $KVD_IPC_DIR when set (tests give each run its own),
// else $XDG_RUNTIME_DIR/kvd-ipc, else /tmp/kvd-ipc-<uid>.
//
// The folder is made with mode 0700 when missing. An existing folder must be
// a real folder (not a link) owned by this user; group and other rights on
// it are taken away. Only this user can then reach the sockets in it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform::ipc {

inline constexpr const char* kRuntimeFolderVariable = "KVD_IPC_DIR";

// The folder, made and checked as above; none when it cannot be made or is
// not safe to use (the reason goes to the debug output).
std::optional<std::filesystem::path> RuntimeFolder();

// Whether `name` may be part of a socket's file name: 1 to 64 characters of
// A-Z, a-z, 0-9, '_' and '-'. Window class names are checked with it.
bool IsSafeName(std::string_view name);

// Socket file names inside the runtime folder.
std::string ThreadSocketName(long processId);
std::string WindowSocketName(std::string_view className, long processId);

}  // namespace platform::ipc
