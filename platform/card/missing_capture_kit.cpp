/*
 * Create writes to the debug output that the capture kit is absent on Linux and returns
 * kNoKitHandle; a null device name is printed as "(none)".
 */
#include "platform/card/missing_capture_kit.h"

#include "platform/base/debug_output.h"

#include <string>

namespace platform::card {

KitHandle MissingCaptureKit::Create(const char* device, int32_t) {
    DebugOutput("card: the IVSee capture kit does not exist on Linux; no capture on " +
                std::string(device != nullptr ? device : "(none)"));
    return kNoKitHandle;
}

}  // namespace platform::card
