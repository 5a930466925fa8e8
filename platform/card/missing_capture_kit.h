#pragma once
// The real back end of the second maker's kit on Linux: the maker ships it
// for another platform only, so there is no kit to call. Every capture
// fails: Create gives no handle and says so on the debug output, the
// properties are 0 and there is no image.

#include "platform/card/capture_kit.h"

namespace platform::card {

class MissingCaptureKit : public CaptureKit {
public:
    KitHandle Create(const char* device, int32_t flags) override;
    int32_t GetProperty(KitHandle, int32_t) override { return 0; }
    void SetOutSize(KitHandle, int32_t, int32_t) override {}
    void Start(KitHandle, int32_t) override {}
    const uint8_t* GetOutImage(KitHandle, uint8_t*, uint32_t*) override { return nullptr; }
    void Stop(KitHandle) override {}
    void Destroy(KitHandle) override {}
};

}  // namespace platform::card
