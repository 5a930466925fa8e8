#pragma once
// KitCapture: one capture of the second card maker's kit
// (platform/card/capture_kit.h), ended when the object goes: stopped
// (Cap_Stop) when it was started, then destroyed (Cap_Destroy).
//
// Thread: one thread at a time.

#include "platform/card/capture_kit.h"

#include <cstdint>

namespace recorder {

class KitCapture {
public:
    // Cap_Create on the installed kit; see Created.
    KitCapture(const char* device, int32_t flags);
    ~KitCapture();
    KitCapture(const KitCapture&) = delete;
    KitCapture& operator=(const KitCapture&) = delete;

    // Whether the kit gave a handle. Without one no other call reaches the
    // kit.
    bool Created() const { return handle_ != platform::card::kNoKitHandle; }

    int32_t Property(int32_t id);
    void SetOutSize(int32_t height, int32_t width);
    void Start(int32_t mode);
    // The kit's latest image (its own buffer, valid until the next call),
    // or null.
    const uint8_t* OutImage();

private:
    platform::card::CaptureKit& kit_;
    platform::card::KitHandle handle_;
    bool started_ = false;
};

}  // namespace recorder
