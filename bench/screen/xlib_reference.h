#pragma once
// What the screen benchmarks need of X besides the driver under test: a
// client that types into the screen, the plain XGetImage reference grab, and
// the CPU time used by the X server process. Xlib stays in the .cpp.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

namespace bench {

class XlibScreen {
public:
    // Connects to `displayName`; throws std::runtime_error when it cannot.
    explicit XlibScreen(const std::string& displayName);
    ~XlibScreen();
    XlibScreen(const XlibScreen&) = delete;
    XlibScreen& operator=(const XlibScreen&) = delete;

    int Width() const;
    int Height() const;
    std::string DisplayName() const;

    // Draws the `n`th character of a line of typing: a 9 x 16 glyph cell,
    // alternating colours, moving along a text line; waits until drawn.
    void Type(int n);
    // A plain XGetImage of (x, y, width, height), packed into `out` as
    // 24-bit BGR. False when the read fails.
    bool GetImage(int x, int y, int width, int height, uint8_t* out);
    // The X server's process id over the local socket (0 when unknown).
    pid_t ServerPid() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// User plus system CPU time of process `pid` so far, microseconds.
uint64_t ProcessCpuMicros(pid_t pid);

}  // namespace bench
