#include "recorder/kit_capture.h"

namespace recorder {

KitCapture::KitCapture(const char* device, int32_t flags)
    : kit_(platform::card::CurrentCaptureKit()), handle_(kit_.Create(device, flags)) {}

KitCapture::~KitCapture() {
    if (!Created()) return;
    if (started_) kit_.Stop(handle_);
    kit_.Destroy(handle_);
}

int32_t KitCapture::Property(int32_t id) { return Created() ? kit_.GetProperty(handle_, id) : 0; }

void KitCapture::SetOutSize(int32_t height, int32_t width) {
    if (Created()) kit_.SetOutSize(handle_, height, width);
}

void KitCapture::Start(int32_t mode) {
    if (!Created()) return;
    kit_.Start(handle_, mode);
    started_ = true;
}

const uint8_t* KitCapture::OutImage() {
    if (!Created()) return nullptr;
    // No buffer of ours: the kit keeps the image and says so in the length.
    uint32_t length = 0;
    return kit_.GetOutImage(handle_, nullptr, &length);
}

}  // namespace recorder
