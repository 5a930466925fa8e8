/*
 * Sends one driver control and turns its outcome into an errno: the driver's own error first,
 * otherwise EIO unless the whole reply was delivered.
 */
#include "cardlib/driver_control.h"

#include "platform/card/card_handles.h"

#include <cerrno>

namespace cardlib {

int SendControl(int device, uint32_t code, std::span<const uint8_t> input, std::span<uint8_t> output) {
    const platform::card::ControlResult result = platform::card::ControlCard(device, code, input, output);
    if (result.error != 0) return result.error;
    return result.delivered == output.size() ? 0 : EIO;
}

}  // namespace cardlib
