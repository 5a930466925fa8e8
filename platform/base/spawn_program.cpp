/*
 * Starts a child through posix_spawn or posix_spawnp, with a file-action list and an attribute set
 * built for each call. Each is wrapped in SpawnObject, so it is destroyed on every return path.
 * Signal resets, the /dev/null redirections and the working folder are recorded before the spawn,
 * and argv is built from copies of the request's strings. WaitForChild then reaps the child by its
 * PID.
 */
#include "platform/base/spawn_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace platform {
namespace {

// One of posix_spawn's objects (its list of things to do in the child, its
// attributes), destroyed with its holder when it could be made.
template <typename Object, int (*Init)(Object*), int (*Destroy)(Object*)>
class SpawnObject {
public:
    SpawnObject() { ok_ = Init(&object_) == 0; }
    ~SpawnObject() {
        if (ok_) Destroy(&object_);
    }
    SpawnObject(const SpawnObject&) = delete;
    SpawnObject& operator=(const SpawnObject&) = delete;

    bool Ok() const { return ok_; }
    Object* Get() { return &object_; }

private:
    Object object_;
    bool ok_ = false;
};

using SpawnActions =
    SpawnObject<posix_spawn_file_actions_t, posix_spawn_file_actions_init, posix_spawn_file_actions_destroy>;
using SpawnAttributes = SpawnObject<posix_spawnattr_t, posix_spawnattr_init, posix_spawnattr_destroy>;

// The caller may block signals it takes on its own loop, or catch them; a
// program it starts must not inherit either.
bool ClearSignals(SpawnAttributes& attributes) {
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    // An empty mask, plus SETSIGDEF over the full set, gives the child default actions for every
    // signal; the flags make posix_spawn apply both.
    return posix_spawnattr_setsigmask(attributes.Get(), &none) == 0 &&
           posix_spawnattr_setsigdefault(attributes.Get(), &all) == 0 &&
           posix_spawnattr_setflags(attributes.Get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
}

}  // namespace

std::optional<pid_t> SpawnProgram(const SpawnRequest& request) {
    SpawnActions actions;
    SpawnAttributes attributes;
    if (!actions.Ok() || !attributes.Ok() || !ClearSignals(attributes)) return std::nullopt;
    // The open action replaces descriptor 0 only in the child; the caller's own standard input is
    // untouched.
    if (posix_spawn_file_actions_addopen(actions.Get(), 0, "/dev/null", O_RDONLY, 0) != 0) return std::nullopt;
    if (request.discardOutput &&
        posix_spawn_file_actions_addopen(actions.Get(), 1, "/dev/null", O_WRONLY, 0) != 0) {
        return std::nullopt;
    }
    if (!request.workingFolder.empty() &&
        posix_spawn_file_actions_addchdir_np(actions.Get(), request.workingFolder.c_str()) != 0) {
        return std::nullopt;
    }

    // posix_spawn takes non-const char pointers, so the request's strings are copied into this
    // vector, which lives until the call returns.
    std::vector<std::string> strings;
    strings.reserve(request.arguments.size() + 1);
    strings.push_back(request.program);
    strings.insert(strings.end(), request.arguments.begin(), request.arguments.end());
    std::vector<char*> argv;
    for (std::string& text : strings) argv.push_back(text.data());
    // The argument vector must end with a null pointer.
    argv.push_back(nullptr);

    pid_t child = 0;
    const int error = request.searchPath
                          ? posix_spawnp(&child, request.program.c_str(), actions.Get(), attributes.Get(),
                                         argv.data(), environ)
                          : posix_spawn(&child, request.program.c_str(), actions.Get(), attributes.Get(),
                                        argv.data(), environ);
    // posix_spawn reports failure through its return value, not errno, so the value is copied into
    // errno for the caller.
    if (error != 0) {
        errno = error;
        return std::nullopt;
    }
    return child;
}

std::optional<int> WaitForChild(pid_t child) {
    int status = 0;
    for (;;) {
        const pid_t ended = waitpid(child, &status, 0);
        if (ended == child) return status;
        // A waitpid interrupted by a signal handler is retried; any other failure, such as ECHILD,
        // gives nothing.
        if (ended < 0 && errno == EINTR) continue;
        return std::nullopt;
    }
}

}  // namespace platform
