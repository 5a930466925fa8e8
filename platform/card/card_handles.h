#pragma once
// The process's card handles: what the host library holds for an open card.
// A handle is a non-negative number that is never reused within the
// process; kInvalidCardHandle is no card. Every function is thread-safe.

#include "platform/card/card_device.h"

#include <cstdint>
#include <span>

namespace platform::card {

constexpr int kInvalidCardHandle = -1;

// Opens card `index` on the installed back end: 0 with *handle set, or an
// errno with *handle set to kInvalidCardHandle.
int OpenCard(int index, int* handle);

// Sends control `code` to the card behind `handle` (see card_controls.h).
// A handle that is not open fails with EBADF.
ControlResult ControlCard(int handle, uint32_t code, std::span<const uint8_t> input, std::span<uint8_t> output);

// Closes `handle`: 0, or EBADF when it is not open. A control still running
// on it from another thread finishes first; the device closes after it.
int CloseCard(int handle);

}  // namespace platform::card
