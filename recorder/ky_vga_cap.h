#pragma once
// KyVGACap: the KyLines VGA capture card as a capture source, driven
// through libwendrick.so (card 0). Construction opens the card, loads its
// firmware, sets it up, waits for a VGA source and learns the frame size;
// each grab reads one frame (VGACapBase compares it).
//
// Frames are read whole into one of two read buffers (6 MiB each: a 12-byte
// header, then the pixels) and compared where they lie. A read that fails,
// is short, or has another size than the card's leaves the current frame
// as it was, so a half-written frame is never compared or recorded. A card
// whose picture takes another size (its VGA source changed its mode) is
// recorded no more until it returns to the size it started with: the
// recording stays on its last picture. The change is told once, with both
// sizes, on standard error and in the log.
//
// Thread: as VGACapBase. The card is closed when the source goes, and
// whenever construction fails.

#include "common/log_file.h"
#include "recorder/vga_cap_base.h"
#include "recorder/wendrick_device.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace recorder {

class KyVGACap : public VGACapBase {
public:
    static constexpr const char* kFirmwareName = "Wyncoral-yuv.out";
    static constexpr uint32_t kReadBufferSize = 0x600000;
    static constexpr uint32_t kSourcePresent = 0xA0A0A0A0;
    static constexpr uint32_t kSourcePollMs = 1000;
    static constexpr int kSetupTimeoutMs = 5000;

    static constexpr const char* kOpenFailed = "初始化KyLines VGA 采集卡失败!";
    static constexpr const char* kLoadFailed =
        "dsp_load(, wyncoral-yuv.out) 失败，是否本目录有 wyncoral-yuv.out 这个文件？";
    static constexpr const char* kSetupFailed = "设置采集属性失败!";

    // Opens card 0 with the firmware kFirmwareName in `firmwareFolder` (the
    // program's folder) and waits, without a limit, for a VGA source,
    // polling every kSourcePollMs and writing "NO vga source, status=..."
    // to standard error after each wait. Throws platform::TextError with
    // kOpenFailed (the card cannot be opened, or delivers no usable frame
    // size), kLoadFailed or kSetupFailed; throws CaptureStartCancelled when
    // `cancelled` (asked before each wait) says so.
    // `log` (optional) also gets the line about a change of size.
    explicit KyVGACap(const std::filesystem::path& firmwareFolder, const std::function<bool()>& cancelled = {},
                      common::LogFile* log = nullptr);
    ~KyVGACap() override;

protected:
    bool AcquireFrame() override;

private:
    void WaitForSource(const std::function<bool()>& cancelled);
    // The frame's width and height when the buffer holds a whole frame of
    // `delivered` bytes; (0, 0) otherwise.
    static std::pair<int32_t, int32_t> WholeFrameSize(const uint8_t* buffer, uint32_t delivered);

    // Tells a whole frame of another size than the card's, once per size
    // (again after the card's own size came back).
    void NoteSize(std::pair<int32_t, int32_t> size);

    WendrickDevice device_;
    common::LogFile* log_ = nullptr;
    std::pair<int32_t, int32_t> noted_{0, 0};  // the other size last told
    // Two read buffers: a read goes into the spare one, which becomes the
    // current one only when the frame arrived whole.
    std::unique_ptr<uint8_t[]> buffers_[2];
    int current_ = 0;
};

}  // namespace recorder
