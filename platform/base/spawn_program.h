#pragma once
// Starting another program without a shell (posix_spawn), and waiting for
// a child to end.
//
// The child gets exactly the arguments given, so no text of the caller's
// is ever read as shell syntax or as more than one argument. Its standard
// input is /dev/null; its signal mask is empty and every signal has its
// default action, whatever the caller has blocked or caught.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace platform {

struct SpawnRequest {
    // A path; looked up on PATH only when `searchPath` is set and it names
    // no folder.
    std::string program;
    bool searchPath = false;
    // argv[1..]; argv[0] is `program`.
    std::vector<std::string> arguments;
    // Where the child starts; empty: the caller's current folder.
    std::string workingFolder;
    // Standard output on /dev/null instead of the caller's.
    bool discardOutput = false;
};

// The child's PID; nothing when it could not be started (errno tells why).
std::optional<pid_t> SpawnProgram(const SpawnRequest& request);

// Waits, without a time limit and again after interruptions, until the
// child ends. Its wait status; nothing when `child` is no child of ours.
std::optional<int> WaitForChild(pid_t child);

}  // namespace platform
