// morvell: a stand-in for the tray controller that steers the recorder.
//
//   morvell PROGRAM [STEP...]
//
// Opens a window of class "TtraymainForm", starts PROGRAM (a copy of dramsel
// in its own folder), waits until PROGRAM's thread queue takes messages,
// performs the steps in order, and waits for PROGRAM to end. Every message
// the window receives is printed as "received <name>" at once; the end as
// "exit <code>" or "signal <number>".
//
// Steps:
//   start, pause, stop, quit  post WM_REC_START, WM_REC_PAUSE, WM_REC_STOP or
//                             WM_QUIT to PROGRAM's main thread
//   term, int                 send SIGTERM or SIGINT
//   sleep:MS                  wait MS milliseconds
//   sync                      print "ready" and wait for a line on stdin
//   wait:failed, wait:mismatch
//                             wait until the window received that message
//
// Exit status: 0 when every step went through, 1 otherwise, 2 for usage.

#include "platform/ipc/message_port.h"
#include "platform/ipc/posting.h"
#include "platform/ui/messages.h"
#include "recorder/recorder_messages.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <set>
#include <string>

extern char** environ;

namespace {

using recorder::WM_REC_FAILED;
using recorder::WM_REC_VERSION_MISMATCH;

std::string MessageName(uint32_t message) {
    if (message == WM_REC_FAILED) return "WM_REC_FAILED";
    if (message == WM_REC_VERSION_MISMATCH) return "WM_REC_VERSION_MISMATCH";
    return "message " + std::to_string(message);
}

class Controller {
public:
    explicit Controller(pid_t child, int pidFd, platform::ipc::MessagePort& window)
        : child_(child), pidFd_(pidFd), window_(window) {}

    // Prints what the window got; waits for it or for the child's end (or
    // `ms`, -1 for no limit). True when the child has ended.
    bool Pump(int ms) {
        pollfd waits[2] = {{window_.Fd(), POLLIN, 0}, {pidFd_, POLLIN, 0}};
        const int ready = poll(waits, 2, ms);
        platform::ipc::IpcMessage message;
        while (window_.TryReceive(message)) {
            received_.insert(message.message);
            std::printf("received %s\n", MessageName(message.message).c_str());
            std::fflush(stdout);
        }
        return ready > 0 && (waits[1].revents & POLLIN) != 0;
    }

    // Prints what the window gets for `ms` milliseconds, or until the child
    // ends.
    void PumpFor(long ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  end - std::chrono::steady_clock::now()).count();
            const int wait = static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
            if (Pump(wait) || wait == 0) return;
        }
    }

    bool Post(uint32_t message) { return platform::ipc::PostThreadMessage(child_, message); }

    bool WaitFor(uint32_t message) {
        while (received_.count(message) == 0) {
            if (Pump(-1) && received_.count(message) == 0) {
                Pump(0);
                return received_.count(message) != 0;
            }
        }
        return true;
    }

    int Finish() {
        while (!Pump(-1)) {
        }
        Pump(0);
        int status = 0;
        waitpid(child_, &status, 0);
        if (WIFEXITED(status)) {
            std::printf("exit %d\n", WEXITSTATUS(status));
        } else if (WIFSIGNALED(status)) {
            std::printf("signal %d\n", WTERMSIG(status));
        }
        std::fflush(stdout);
        return status;
    }

private:
    pid_t child_;
    int pidFd_;
    platform::ipc::MessagePort& window_;
    std::set<uint32_t> received_;
};

bool Perform(Controller& controller, pid_t child, const std::string& step) {
    if (step == "start") return controller.Post(recorder::WM_REC_START);
    if (step == "pause") return controller.Post(recorder::WM_REC_PAUSE);
    if (step == "stop") return controller.Post(recorder::WM_REC_STOP);
    if (step == "quit") return controller.Post(platform::ui::WM_QUIT);
    if (step == "term") return kill(child, SIGTERM) == 0;
    if (step == "int") return kill(child, SIGINT) == 0;
    if (step == "wait:failed") return controller.WaitFor(WM_REC_FAILED);
    if (step == "wait:mismatch") return controller.WaitFor(WM_REC_VERSION_MISMATCH);
    if (step == "sync") {
        std::printf("ready\n");
        std::fflush(stdout);
        std::string line;
        return static_cast<bool>(std::getline(std::cin, line));
    }
    if (step.rfind("sleep:", 0) == 0) {
        const long ms = std::strtol(step.c_str() + 6, nullptr, 10);
        if (ms < 0) return false;
        controller.PumpFor(ms);
        return true;
    }
    std::fprintf(stderr, "morvell: unknown step %s\n", step.c_str());
    return false;
}

pid_t Spawn(const char* program) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char* argv[] = {const_cast<char*>(program), nullptr};
    pid_t pid = -1;
    const int error = posix_spawn(&pid, program, nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    return error == 0 ? pid : -1;
}

// Waits until the child's thread queue takes messages; false when the child
// ends first or 20 s pass.
bool WaitForQueue(pid_t child, int pidFd) {
    for (int slice = 0; slice < 200; ++slice) {
        if (platform::ipc::WaitForThreadPort(child, 100)) return true;
        pollfd ended{pidFd, POLLIN, 0};
        if (poll(&ended, 1, 0) > 0) return false;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: morvell PROGRAM [STEP...]\n");
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    std::unique_ptr<platform::ipc::MessagePort> window;
    try {
        window = platform::ipc::MessagePort::OpenForWindow(recorder::kTrayWindowClass);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "morvell: %s\n", error.what());
        return 1;
    }
    const pid_t child = Spawn(argv[1]);
    if (child < 0) {
        std::fprintf(stderr, "morvell: cannot start %s\n", argv[1]);
        return 1;
    }
    // Through syscall: glibc 2.36's <sys/pidfd.h> lacks C linkage for C++.
    const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    if (pidFd < 0) {
        std::fprintf(stderr, "morvell: no process descriptor\n");
        return 1;
    }
    Controller controller(child, pidFd, *window);

    bool ok = true;
    bool queueReady = false;
    for (int i = 2; ok && i < argc; ++i) {
        const std::string step = argv[i];
        // Posts and signals wait until the program has made its queue (and
        // so taken SIGTERM and SIGINT as quit requests).
        const bool reachesProgram = step.rfind("wait:", 0) != 0 && step != "sync" && step.rfind("sleep:", 0) != 0;
        if (reachesProgram && !queueReady) {
            queueReady = WaitForQueue(child, pidFd);
            if (!queueReady) {
                std::fprintf(stderr, "morvell: the program made no message queue\n");
                ok = false;
                break;
            }
        }
        if (!Perform(controller, child, step)) {
            std::fprintf(stderr, "morvell: step %s failed\n", argv[i]);
            ok = false;
        }
    }
    controller.Finish();
    close(pidFd);
    return ok ? 0 : 1;
}
