#pragma once
// The kit of the second card maker (IVSee): the seven calls through which a
// program drives that card. The maker's kit names them Cap_Create,
// Cap_GetPropery, Cap_SetOutSize, Cap_Start, Cap_GetOutImage, Cap_Stop and
// Cap_Destroy; their results are what the kit gives, unchecked by the kit.
//
// The kit chosen at first use is the real one, which does not exist on
// Linux (MissingCaptureKit); tests install their own. The choice is
// process-wide, shared by every module that links the platform library.

#include <cstdint>

namespace platform::card {

// A capture made by Create; kNoKitHandle is none.
using KitHandle = uintptr_t;
constexpr KitHandle kNoKitHandle = 0;

// What GetProperty reports.
constexpr int32_t kKitPropertyHeight = 12;  // the input's height in lines
constexpr int32_t kKitPropertyWidth = 13;   // the input's width in pixels

class CaptureKit {
public:
    virtual ~CaptureKit() = default;

    // Cap_Create: a capture on the device named `device`, or kNoKitHandle.
    virtual KitHandle Create(const char* device, int32_t flags) = 0;
    // Cap_GetPropery: property `id` of the capture (kKitProperty...).
    virtual int32_t GetProperty(KitHandle handle, int32_t id) = 0;
    // Cap_SetOutSize: the size of the images GetOutImage returns.
    virtual void SetOutSize(KitHandle handle, int32_t height, int32_t width) = 0;
    // Cap_Start: starts capturing.
    virtual void Start(KitHandle handle, int32_t mode) = 0;
    // Cap_GetOutImage: the latest image in the kit's own buffer, or null.
    // With no `buffer` of the caller's the kit keeps the image: out size
    // width x height pixels of 4 bytes (B, G, R, unused), bottom row first,
    // valid until the next call for the handle. `length` is the caller's
    // 32-bit length word.
    virtual const uint8_t* GetOutImage(KitHandle handle, uint8_t* buffer, uint32_t* length) = 0;
    // Cap_Stop: stops capturing.
    virtual void Stop(KitHandle handle) = 0;
    // Cap_Destroy: ends the capture; the handle is no longer valid.
    virtual void Destroy(KitHandle handle) = 0;
};

// The installed kit, or the real one.
CaptureKit& CurrentCaptureKit();

// Installs a kit (nullptr restores the real one). The caller keeps
// ownership and uninstalls it before destroying it.
void InstallCaptureKit(CaptureKit* kit);

// Installs a kit for the lifetime of the guard.
class ScopedCaptureKit {
public:
    explicit ScopedCaptureKit(CaptureKit& kit);
    ~ScopedCaptureKit();
    ScopedCaptureKit(const ScopedCaptureKit&) = delete;
    ScopedCaptureKit& operator=(const ScopedCaptureKit&) = delete;

private:
    CaptureKit* previous_;
};

}  // namespace platform::card
