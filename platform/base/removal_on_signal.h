#pragma once
// Files a program removes when SIGINT, SIGTERM or SIGHUP ends it: the
// temporary files of a job that a user interrupts would otherwise stay
// behind, since a signal's default action runs no destructor.
//
// A program opts in once, early in main (RemoveFilesOnSignals); whoever
// makes a temporary file holds a RemovalOnSignal for it while it exists.
// The handler unlinks every path held at that moment and then raises the
// signal again with its default action, so the process still ends as the
// signal would have ended it (the parent sees the signal).
//
// Up to kMaxRemovalPaths paths of fewer than kMaxRemovalPathBytes bytes are
// held at once; a path beyond either is not removed on a signal (its owner
// still removes it on every other way out). Holding and dropping paths is
// safe from any thread; a path being taken or dropped at the very moment a
// signal arrives may be missed.

#include <cstddef>
#include <string>

namespace platform {

inline constexpr size_t kMaxRemovalPaths = 32;
inline constexpr size_t kMaxRemovalPathBytes = 4096;

// Installs the handler for SIGINT, SIGTERM and SIGHUP, except for a signal
// the process ignores (a program started with it ignored keeps ignoring it).
void RemoveFilesOnSignals();

// Ignores SIGPIPE and SIGXFSZ: a write to a pipe whose reader has gone, or
// past the file size limit, then fails (EPIPE, EFBIG) where it is made, and
// the program's failure path removes what it had begun, instead of the
// signal ending the program with its temporary files left behind.
void FailWritesInsteadOfSignals();

class RemovalOnSignal {
public:
    RemovalOnSignal() = default;
    // Holds `path` (absolute, or relative to a working folder that stays).
    explicit RemovalOnSignal(const std::string& path);
    // Drops the path: the file is the owner's own business again.
    ~RemovalOnSignal() { Drop(); }
    RemovalOnSignal(RemovalOnSignal&& other) noexcept;
    RemovalOnSignal& operator=(RemovalOnSignal&& other) noexcept;
    RemovalOnSignal(const RemovalOnSignal&) = delete;
    RemovalOnSignal& operator=(const RemovalOnSignal&) = delete;

    void Drop();
    // Whether a path is held (false when there was no room for it).
    bool Holds() const { return slot_ >= 0; }

private:
    int slot_ = -1;
};

}  // namespace platform
