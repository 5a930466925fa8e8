#pragma once
// VGACapBase: what the two VGA capture-card sources share. A card delivers
// whole frames; comparing each new frame with the last one in which a
// change was found gives the rectangle that changed, so a card reaches the
// recording as the screen grabber's changed rectangles do.
//
// Frames are width x height pixels of 3 bytes (B, G, R), top row first. A
// source learns its frame size from the card (SetFrameSize), points the
// current frame at where its frames arrive (SetCurrentFrame) and fills it in
// AcquireFrame; SetConfig and Grab are shared.
//
// Grab: the first grab delivers the whole frame (kGrabChanged, whatever
// `forceFull` says) and seeds the previous frame. Later grabs ignore
// `forceFull`: with `direct` set (the recorder always sets it for a card)
// they return DetectChange's result; with `direct` clear the capture area
// cropped out of the whole frame, as the screen grabber crops. A frame the
// card could not deliver gives kGrabNothing. A card source never returns
// kGrabError. `out` must hold a whole frame (FrameBytes()).
//
// Thread: constructed and configured on one thread, grabbed on one capture
// thread, deleted after the last grab; no lock is taken.

#include "common/cap_base.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace recorder {

class VGACapBase : public common::CapBase {
public:
    static constexpr int32_t kBytesPerPixel = 3;
    // The largest frame a card source takes, in bytes of pixels: what the
    // KyLines card's 6 MiB read buffer holds behind its 12-byte header.
    static constexpr uint64_t kMaxFrameBytes = 0x600000 - 12;
    // A pixel differs when its three byte differences add up to more than
    // this; a change counts once more than kIgnoredRun pixels in a row
    // differ, so that noise on the card's signal is not recorded.
    static constexpr int kPixelThreshold = 60;
    static constexpr int32_t kIgnoredRun = 5;

    void SetConfig(common::ScrCapConfig config) final { config_ = config; }
    int32_t Grab(common::Rect* rect, uint8_t* out, bool forceFull) final;

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    size_t FrameBytes() const { return previous_.size(); }

protected:
    VGACapBase() = default;

    // Sets the frame size (sides > 0, at most kMaxFrameBytes of pixels) and
    // makes the previous frame, black.
    void SetFrameSize(int32_t width, int32_t height);
    void SetCurrentFrame(const uint8_t* frame) { current_ = frame; }
    const uint8_t* CurrentFrame() const { return current_; }
    const uint8_t* PreviousFrame() const { return previous_.data(); }

    // Puts the card's next frame in the current frame. False when the card
    // delivered none that can be used; the current frame is then as it was.
    virtual bool AcquireFrame() = 0;

    // Compares the current frame with the previous one. Nothing marked:
    // `*rect` is the whole frame and the result kGrabNothing; the previous
    // frame stays, so that small differences add up against it. Otherwise
    // `*rect` is the box around every marked pixel, widened by 2 where the
    // frame allows, its pixels packed into `out`, and the current frame
    // becomes the previous one: kGrabChanged.
    int32_t DetectChange(common::Rect* rect, uint8_t* out);

private:
    common::ScrCapConfig config_{};
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<uint8_t> previous_;
    const uint8_t* current_ = nullptr;
    bool firstGrab_ = true;
};

}  // namespace recorder
