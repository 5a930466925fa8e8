/*
 * Runs programs with the open shim preloaded, choosing its behaviour through environment
 * variables. RunWithLinksTo adds the link target and runs the program to the end.
 * InterruptOnceCreated gives the child a pipe on kHoldFd, waits for the shim's "created" line,
 * signals the child and returns its wait status.
 */
#include "tests/support/open_shim.h"

#include <signal.h>


#include "tests/support/spawned_process.h"

namespace testsupport {
namespace {

constexpr int kGuardMs = 120'000;  // only a hang takes this long
// The child's descriptor for the pipe's write end; the shim learns it from KVD_SHIM_HOLD_FD.
constexpr int kHoldFd = 3;

EnvironmentChanges ShimEnvironment(const std::string& prefix) {
    EnvironmentChanges environment = PreloadEnvironment(KVD_OPEN_SHIM_PATH);
    environment.emplace_back("KVD_SHIM_PREFIX", prefix);
    return environment;
}

}  // namespace

ProgramRun RunWithLinksTo(const std::filesystem::path& victim, const std::string& prefix,
                          const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    EnvironmentChanges environment = ShimEnvironment(prefix);
    environment.emplace_back("KVD_SHIM_LINK_TO", victim.string());
    return RunProgram(program, arguments, environment);
}

std::optional<int> InterruptOnceCreated(int signal, const std::string& prefix, const std::filesystem::path& program,
                                        const std::vector<std::string>& arguments) {
    Pipe created = MakePipe();
    SpawnOptions options;
    options.argv = {program.string()};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.environment = ShimEnvironment(prefix);
    options.environment.emplace_back("KVD_SHIM_HOLD_FD", std::to_string(kHoldFd));
    options.descriptors = {{created.write.Get(), kHoldFd}};
    // These signals get their default action in the child, so the signal sent below takes effect
    // even if this process ignores it.
    options.defaultSignals = {SIGINT, SIGTERM, SIGHUP};
    SpawnedProcess process(options);
    // Without this close, ReadLine would wait the whole guard for a child that ended without
    // writing.
    created.write.Close();  // the end comes when the program ends
    // A program that ends, or hangs, before it creates one is killed as the
    // process goes.
    if (ReadLine(created.read.Get(), kGuardMs) != "created") return std::nullopt;
    ::kill(process.Pid(), signal);
    // Each wait has its own guard, so the whole call can take up to twice kGuardMs.
    return process.WaitForExit(kGuardMs);
}

}  // namespace testsupport
