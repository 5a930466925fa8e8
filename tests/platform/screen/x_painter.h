#pragma once
// XPainter: another X client drawing on a display's root window, as the
// programs on a teacher's screen would. Xlib stays inside x_painter.cpp.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

struct PaintRect {
    int32_t left, top, right, bottom;
};

class XPainter {
public:
    // Connects; throws std::runtime_error when the display cannot be opened.
    explicit XPainter(const std::string& displayName);
    ~XPainter();
    XPainter(const XPainter&) = delete;
    XPainter& operator=(const XPainter&) = delete;

    // Fills `r` on the root window with one colour and waits until the
    // server has drawn it.
    void Fill(const PaintRect& r, uint8_t blue, uint8_t green, uint8_t red);
    // Puts `width` x `height` 32-bit pixels (0x00RRGGBB) at (x, y) on the root.
    void Put(int32_t x, int32_t y, int32_t width, int32_t height, const std::vector<uint32_t>& pixels);
    // Maps a top-level window of one colour over `r` and waits until it is
    // exposed (painted).
    void ShowWindow(const PaintRect& r, uint8_t blue, uint8_t green, uint8_t red);
    // Disconnects (before the server goes away, or Xlib would end the process).
    void Disconnect();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace testsupport
