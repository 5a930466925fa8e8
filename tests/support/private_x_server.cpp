/*
 * Starts a private Xvfb on a free display number and stops it again. The constructor spawns Xvfb
 * with the write end of a pipe, reads the display number Xvfb prints there and stores ":N". Kill,
 * which the destructor also calls, sends SIGTERM and reaps the process once.
 */
#include "tests/support/private_x_server.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/support/child_process.h"

extern char** environ;

namespace testsupport {

PrivateXServer::PrivateXServer(int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    // -displayfd makes Xvfb pick a free display number and write it to the
    // pipe once it is ready for clients.
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    StringList argv({"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"});

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The read end is closed in the child, so only the parent holds it.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Dropping the parent's write end lets the read loop see end of file if Xvfb exits without
    // writing.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        pid_ = -1;
        throw std::runtime_error("cannot start Xvfb");
    }
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    close(fds[0]);
    if (number.empty()) {
        // The child is reaped before the throw, so no Xvfb stays behind.
        Kill();
        throw std::runtime_error("Xvfb did not report a display");
    }
    display_ = ":" + number;
}

PrivateXServer::~PrivateXServer() { Kill(); }

void PrivateXServer::Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    // With pid_ reset, later calls, the destructor's included, do nothing.
    pid_ = -1;
}

}  // namespace testsupport
