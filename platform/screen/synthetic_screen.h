#pragma once
// SyntheticScreen: an in-memory screen of 24-bit BGR pixels, the screen
// backend of tests and of demonstrations without a display. Tests paint into
// it, mark regions changed, change its resolution and switch failures on;
// drivers and capture libraries made from it grab from it like from a real
// screen.
//
// Every driver (and capture library) keeps its own changed region, as each
// X client keeps its own damage: a paint or MarkChanged adds to the region of
// every open driver, and a grab takes and clears the region of the driver
// that grabs. A freshly opened driver has nothing changed.
//
// Thread safety: every member may be called from any thread; drivers made
// from the screen keep its state alive after the screen object is gone.

#include "platform/screen/screen_backend.h"

#include <array>
#include <memory>
#include <vector>

namespace platform {

class SyntheticScreen : public ScreenBackend {
public:
    // A black screen of the given size (each at least 1).
    SyntheticScreen(int32_t width, int32_t height);
    ~SyntheticScreen() override;
    SyntheticScreen(const SyntheticScreen&) = delete;
    SyntheticScreen& operator=(const SyntheticScreen&) = delete;

    std::unique_ptr<ScreenDriver> NewDriver() override;
    std::unique_ptr<ScreenCaptureLibrary> NewCaptureLibrary() override;
    bool Size(int32_t* width, int32_t* height) override;

    // Painting; each clips `rect` to the screen and marks the painted part
    // changed. Paint takes the rectangle's pixels packed, (right - left) * 3
    // bytes a row, rows top first.
    void Fill(const ScreenRect& rect, uint8_t blue, uint8_t green, uint8_t red);
    void Paint(const ScreenRect& rect, const uint8_t* bgr);
    // Reports a change of `rect` (clipped) without painting.
    void MarkChanged(const ScreenRect& rect);
    // What the screen shows now: one pixel as {blue, green, red}, or a
    // rectangle packed like a grab's output (`rect` must lie on the screen).
    std::array<uint8_t, 3> Pixel(int32_t x, int32_t y) const;
    std::vector<uint8_t> Pixels(const ScreenRect& rect) const;
    // A change of resolution: the screen becomes black at the new size and
    // wholly changed. Open drivers keep the size fixed at their open.
    void Resize(int32_t width, int32_t height);

    // Failure switches. The next `count` opens fail.
    void FailOpens(int count);
    // The next grab of the given kind, by any driver or library, returns
    // `result` (the driver's kScreenGrabError or kScreenGrabUnchanged)
    // without reading anything or clearing its region. Queued results are
    // used in order, each by the first grab it applies to.
    enum class GrabKind { Any, Changed, Full };
    void QueueGrabResult(int32_t result, GrabKind kind = GrabKind::Any);

    // Calls so far.
    int Opens() const;
    int Closes() const;
    int FullGrabs() const;
    int ChangedGrabs() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace platform
