/*
 * Sends each IpcMessage as a single datagram to a named socket file in the runtime folder, and
 * finds or waits for those files. FindWindow lists the folder for window-<class>-<pid> names and
 * tries the owners in ascending pid order. It returns the first whose socket answers, so files
 * left by ended processes are skipped. WaitForThreadPort alternates a reachability check with a
 * short inotify wait until the thread socket answers or the time runs out.
 */
#include "platform/ipc/posting.h"

#include "platform/base/file_descriptor.h"
#include "platform/ipc/ipc_message.h"
#include "platform/ipc/runtime_folder.h"
#include "platform/ipc/unix_socket.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <vector>

namespace platform::ipc {
namespace {

bool Post(const std::string& socketName, uint32_t message, uint64_t wParam, int64_t lParam) {
    const auto folder = RuntimeFolder();
    if (!folder) return false;
    // Each post makes its own unbound socket, dropped when Post returns, so calls share no state.
    const UnixSocket sender = UnixSocket::Unbound();
    const IpcMessageBytes bytes = EncodeIpcMessage({message, wParam, lParam});
    return sender.SendTo(*folder / socketName, bytes.data(), bytes.size());
}

// The process id at the end of "window-<class>-<pid>", or none.
std::optional<long> WindowProcess(std::string_view fileName, std::string_view className) {
    const std::string prefix = "window-" + std::string(className) + "-";
    // The name must be longer than the prefix, so at least one digit follows it. For class "Tray",
    // "window-Tray-412" yields 412, while "window-Tray-412x", "window-Tray-0" and
    // "window-Tray-Extra-5" yield none.
    if (fileName.size() <= prefix.size() || fileName.substr(0, prefix.size()) != prefix) return std::nullopt;
    const std::string_view digits = fileName.substr(prefix.size());
    long pid = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0) return std::nullopt;
    return pid;
}

class Inotify {
public:
    explicit Inotify(const std::filesystem::path& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        // Creation, a rename into the folder and attribute changes all wake a waiter. When inotify
        // cannot be had, Wait only sleeps for the given time, so callers still advance by their
        // own timeout.
        if (fd_.Valid()) inotify_add_watch(fd_.Get(), folder.c_str(), IN_CREATE | IN_MOVED_TO | IN_ATTRIB);
    }

    // Waits for a change or `ms`, then drains the events.
    void Wait(int ms) {
        if (!fd_.Valid()) {
            poll(nullptr, 0, ms);
            return;
        }
        pollfd entry{fd_.Get(), POLLIN, 0};
        if (poll(&entry, 1, ms) > 0) {
            alignas(inotify_event) char buffer[4096];
            // The events serve only as a wake-up: the non-blocking descriptor is read until empty
            // and the contents are ignored, because the caller checks the socket itself.
            while (read(fd_.Get(), buffer, sizeof buffer) > 0) {
            }
        }
    }

private:
    FileDescriptor fd_;
};

}  // namespace

std::optional<WindowAddress> FindWindow(std::string_view className) {
    if (!IsSafeName(className)) return std::nullopt;
    const auto folder = RuntimeFolder();
    if (!folder) return std::nullopt;
    std::vector<long> owners;
    std::error_code error;
    // A folder that cannot be opened is reported through error rather than thrown and yields no
    // entries, so FindWindow returns none.
    for (const auto& entry : std::filesystem::directory_iterator(*folder, error)) {
        if (const auto pid = WindowProcess(entry.path().filename().native(), className)) owners.push_back(*pid);
    }
    std::sort(owners.begin(), owners.end());
    for (long pid : owners) {
        // A file left by a process that ended takes no messages.
        if (UnixSocket::Reachable(*folder / WindowSocketName(className, pid))) {
            return WindowAddress{std::string(className), pid};
        }
    }
    return std::nullopt;
}

bool PostMessage(const WindowAddress& window, uint32_t message, uint64_t wParam, int64_t lParam) {
    if (!IsSafeName(window.className) || window.processId <= 0) return false;
    return Post(WindowSocketName(window.className, window.processId), message, wParam, lParam);
}

bool PostThreadMessage(long processId, uint32_t message, uint64_t wParam, int64_t lParam) {
    if (processId <= 0) return false;
    return Post(ThreadSocketName(processId), message, wParam, lParam);
}

bool WaitForThreadPort(long processId, uint32_t timeoutMs) {
    const auto folder = RuntimeFolder();
    if (!folder || processId <= 0) return false;
    const std::filesystem::path path = *folder / ThreadSocketName(processId);
    Inotify changes(*folder);
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (UnixSocket::Reachable(path)) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        // The folder's change wakes the wait; the cap only guards against a
        // change that came between the check and the wait.
        changes.Wait(static_cast<int>(std::min<long long>(left, 100)));
    }
}

}  // namespace platform::ipc
