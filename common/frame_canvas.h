#pragma once
// FrameCanvas: the full picture of a recording while it plays. Each record's
// JPEG payload is decoded into the scratch picture and pasted at its
// rectangle into the full frame; Draw shows the full frame in a window,
// shrunk to fit when larger (never enlarged), centred, black around it.
//
// Threads: Resize, Paste, Draw, FreeBuffers and the getters may be called
// from any thread; they take the canvas's lock. The scratch picture is the
// exception: the thread that pastes decodes into Scratch() and then calls
// Paste; no other thread may Resize or FreeBuffers meanwhile (the player
// resizes only while no record is being played).
//
// Every call that is given a rectangle or size it cannot honour (before
// Resize, empty, inverted, outside the area, sides over kMaxSide, a window
// too small) changes nothing.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "common/tag_index.h"
#include "platform/base/zeroed_pages.h"
#include "platform/ui/device_context.h"
#include "platform/ui/picture.h"
#include "platform/ui/window.h"

namespace common {

// Where a picture lands in a window: its size after fitting and its origin.
struct FittedRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const FittedRect&) const = default;
};

// Fits a width x height picture into availableWidth x availableHeight:
// shrunk to fit keeping its aspect ratio when larger, its own size when
// smaller, centred. All sizes must be positive.
FittedRect FitPicture(int width, int height, int availableWidth, int availableHeight);

class FrameCanvas {
public:
    static constexpr int kBytesPerPixel = 3;
    static constexpr int kMaxSide = 16384;
    // The largest picture (ImageSize) a canvas takes: room for an 8K screen
    // (7680 x 4320). A crafted area of 16384 x 16384 would otherwise cost
    // two buffers of 805 MB.
    static constexpr size_t kMaxImageBytes = size_t{96} << 20;
    // Height kept free at the window's bottom for the seek bar.
    static constexpr int kBarReserve = 20;

    // The bytes the picture of a width x height area takes (rows padded as
    // the codec pads them); sides of 1 to kMaxSide.
    static size_t ImageSizeFor(int width, int height);
    // Whether Resize takes `area` (memory permitting): sides of 1 to
    // kMaxSide and a picture of at most kMaxImageBytes.
    static bool Takes(const Rect& area);
    // The memory Resize takes for `area`: the scratch picture and the full
    // frame. 0 for an area it does not take.
    static size_t PicturesSizeFor(const Rect& area);

    FrameCanvas();
    ~FrameCanvas();
    FrameCanvas(const FrameCanvas&) = delete;
    FrameCanvas& operator=(const FrameCanvas&) = delete;

    // Rows of the next Resize described as top to bottom (the default) or
    // bottom to top to the drawing.
    void SetTopDown(bool topDown);

    // Sizes the canvas to the recorded area: both buffers of ImageSize bytes,
    // all black. Does nothing while initialised, and nothing for an area
    // whose sides are not 1..kMaxSide, whose picture would take more than
    // kMaxImageBytes, or when memory runs out.
    void Resize(const Rect& area);
    // Makes the next Resize take effect (the owner calls it for each new
    // recording). The buffers stay until then.
    void ClearInitialised();
    bool IsInitialised() const;

    // clear: paints the whole full frame black (rect ignored). Otherwise
    // copies the scratch picture, rows packed, into the full frame at rect,
    // which must lie inside the area; a rectangle reaching outside it, or an
    // empty one, is not pasted at all.
    void Paste(const Rect& rect, bool clear);
    // Copies `pixels` (rect's picture, rows packed) into the full frame at
    // rect as Paste does from the scratch picture: for pictures decoded
    // elsewhere, without a copy through the scratch picture.
    void PastePicture(const Rect& rect, const uint8_t* pixels);

    // Draws the full frame into the window whose client rectangle is given
    // (left and top are 0): fitted and centred in it, less kBarReserve at the
    // bottom when reserveBar is true, with the caption "正在缓冲..." at the
    // picture's top-left corner when caption is true. The picture is
    // composed on the memory surface (of the area drawn: made at the first
    // Draw, kept while the area keeps its size) and reaches the window in
    // one copy. Only the borders around the picture
    // are painted black; a picture drawn at its own size is copied, not
    // scaled. Nothing is drawn before Resize, or when the area left is empty.
    void Draw(platform::ui::Window window, int left, int top, int right, int bottom, bool caption, bool reserveBar);

    // Releases both buffers; the canvas stays initialised with its size, so
    // Paste and Draw do nothing until ClearInitialised and Resize.
    void FreeBuffers();
    // Gives back the memory surface (the player, when it leaves full
    // screen); the next Draw makes one of its own size.
    void DropSurface();

    // The scratch picture (rows packed, width x 3 bytes) and its size in
    // bytes: ImageSize, enough for any rectangle inside the area. Null and 0
    // before Resize. Valid until the next Resize or FreeBuffers.
    uint8_t* Scratch();
    size_t ScratchSize() const;
    // The full frame: BGR, rows top to bottom, Stride bytes each. For
    // readers on the pasting thread (the cut encodes it with padded rows).
    const uint8_t* FullFrame() const;

    int Width() const;
    int Height() const;
    int Stride() const;
    size_t ImageSize() const;
    Rect Area() const;

    // The picture's place in the window at the last Draw; x is -1 and the
    // others 0 until the first Draw that drew the picture.
    FittedRect Fitted() const;
    // The memory surface's size: the area of the last Draw that drew; 0 x 0
    // before it and after DropSurface.
    platform::ui::Size SurfaceSize() const;

private:
    // With mutex_ held: the copy of Paste and PastePicture.
    void CopyIn(const Rect& rect, const uint8_t* pixels);

    mutable std::mutex mutex_;
    // Mapped in whole: a picture's pages would otherwise fault in one by one.
    platform::ZeroedPages scratch_;
    platform::ZeroedPages fullFrame_;
    bool initialised_ = false;
    FittedRect fitted_{-1, 0, 0, 0};
    size_t imageSize_ = 0;
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
    Rect area_;
    std::unique_ptr<platform::ui::Bitmap> memory_;
    platform::ui::DeviceContext memoryDc_;
    bool topDown_ = true;       // for the next Resize
    bool frameTopDown_ = true;  // how the full frame is drawn, fixed by Resize
};

// Writes the picture covering rect as a 24-bit BMP file, rows top to bottom.
// The source rows are padded to a multiple of four bytes. Returns false, and
// writes nothing, for an empty or inverted rectangle or sides over
// FrameCanvas::kMaxSide; false also when the file cannot be written.
bool SaveRectAsBmp(const Rect& rect, const uint8_t* pixels, const std::string& path);

}  // namespace common
