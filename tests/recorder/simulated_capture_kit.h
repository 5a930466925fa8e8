#pragma once
// A simulated kit of the second card maker, installed for its lifetime: it
// keeps its own image (bottom row first, 4 bytes a pixel) of the size the
// capture's output was set to, reports the properties the test sets, fails
// a create or gives no image when told to, and logs every call with the
// tick at which it came.

#include "platform/card/capture_kit.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace recorder_test {

class SimulatedCaptureKit : public platform::card::CaptureKit {
public:
    SimulatedCaptureKit();
    ~SimulatedCaptureKit() override;
    SimulatedCaptureKit(const SimulatedCaptureKit&) = delete;
    SimulatedCaptureKit& operator=(const SimulatedCaptureKit&) = delete;

    platform::card::KitHandle Create(const char* device, int32_t flags) override;
    int32_t GetProperty(platform::card::KitHandle handle, int32_t id) override;
    void SetOutSize(platform::card::KitHandle handle, int32_t height, int32_t width) override;
    void Start(platform::card::KitHandle handle, int32_t mode) override;
    const uint8_t* GetOutImage(platform::card::KitHandle handle, uint8_t* buffer, uint32_t* length) override;
    void Stop(platform::card::KitHandle handle) override;
    void Destroy(platform::card::KitHandle handle) override;

    // What the properties report (height 12, width 13).
    int32_t height = 4;
    int32_t width = 6;
    // The `nth` create (1: the first) gives no handle.
    int failingCreate = 0;
    // GetOutImage gives null.
    bool noImage = false;

    // The image GetOutImage returns: out width x out height pixels of 4
    // bytes, bottom row first; the test paints it.
    std::vector<uint8_t>& Image() { return image_; }

    // "@<tick> <call> <arguments>", in order.
    std::vector<std::string> Calls() const;
    // Captures created and not destroyed.
    int Live() const { return live_; }

private:
    void Log(const std::string& call);

    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<uint8_t> image_;
    int creates_ = 0;
    int live_ = 0;
};

}  // namespace recorder_test
