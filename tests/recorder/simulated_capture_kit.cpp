/*
 * Implements the simulated kit by installing itself as the capture kit while it lives and
 * appending one timestamped text line per kit call to a log guarded by a mutex. Create numbers its
 * handles by counting calls and tracks how many are live. SetOutSize sizes the image that
 * GetOutImage hands back. The public fields height, width, failingCreate and noImage steer the
 * answers.
 */
#include "tests/recorder/simulated_capture_kit.h"

#include "platform/base/tick.h"

namespace recorder_test {

namespace card = platform::card;

// Registers this object with the platform's card code; the destructor installs nullptr in its
// place.
SimulatedCaptureKit::SimulatedCaptureKit() { card::InstallCaptureKit(this); }

SimulatedCaptureKit::~SimulatedCaptureKit() { card::InstallCaptureKit(nullptr); }

void SimulatedCaptureKit::Log(const std::string& call) {
    std::lock_guard lock(mutex_);
    // Each entry starts with the tick at call time, as in "@1500 Cap_Stop 2". The lock lets kit
    // calls from other threads run alongside Calls().
    calls_.push_back("@" + std::to_string(platform::TickCount()) + " " + call);
}

std::vector<std::string> SimulatedCaptureKit::Calls() const {
    std::lock_guard lock(mutex_);
    // Returns a copy taken under the lock, so the caller can read it while logging goes on.
    return calls_;
}

card::KitHandle SimulatedCaptureKit::Create(const char* device, int32_t flags) {
    Log("Cap_Create " + std::string(device) + " " + std::to_string(flags));
    // creates_ counts every attempt, failed ones too. With failingCreate 2, the first create
    // returns handle 1, the second kNoKitHandle and the third handle 3. The failed one leaves
    // live_ unchanged.
    if (++creates_ == failingCreate) return card::kNoKitHandle;
    ++live_;
    return static_cast<card::KitHandle>(creates_);
}

int32_t SimulatedCaptureKit::GetProperty(card::KitHandle handle, int32_t id) {
    Log("Cap_GetPropery " + std::to_string(handle) + " " + std::to_string(id));
    // Only the height and width ids answer; any other id reports 0.
    return id == card::kKitPropertyHeight ? height : id == card::kKitPropertyWidth ? width : 0;
}

void SimulatedCaptureKit::SetOutSize(card::KitHandle handle, int32_t outHeight, int32_t outWidth) {
    Log("Cap_SetOutSize " + std::to_string(handle) + " " + std::to_string(outHeight) + " " +
        std::to_string(outWidth));
    // Resets the image to outHeight x outWidth pixels of 4 zero bytes, so 4 x 6 gives 96 bytes.
    // Anything the test painted before is discarded.
    image_.assign(static_cast<size_t>(outHeight) * static_cast<size_t>(outWidth) * 4, 0);
}

void SimulatedCaptureKit::Start(card::KitHandle handle, int32_t mode) {
    Log("Cap_Start " + std::to_string(handle) + " " + std::to_string(mode));
}

const uint8_t* SimulatedCaptureKit::GetOutImage(card::KitHandle handle, uint8_t* buffer, uint32_t* length) {
    Log("Cap_GetOutImage " + std::to_string(handle) + (buffer ? " buffer " : " null ") +
        std::to_string(length ? *length : 0));
    // The buffer argument is never written and length is only logged. The kit's own image comes
    // back, or null when noImage is set.
    return noImage ? nullptr : image_.data();
}

void SimulatedCaptureKit::Stop(card::KitHandle handle) { Log("Cap_Stop " + std::to_string(handle)); }

void SimulatedCaptureKit::Destroy(card::KitHandle handle) {
    Log("Cap_Destroy " + std::to_string(handle));
    // live_ drops on each call whatever the handle, so Live() is creates that succeeded minus
    // destroys.
    --live_;
}

}  // namespace recorder_test
