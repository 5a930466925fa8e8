#pragma once
// Where a process's cards come from. The back end is chosen at first use:
// the simulated card (SimulatedCard) when KVD_CARD is "simulated", with
// frames of KVD_CARD_SIZE ("1280x1024"; 1024x768 when unset), otherwise the
// driver's devices /dev/vgacap_<index> (DevCardBackend). Tests install
// their own; the choice is process-wide, shared by every module that links
// the platform library.

#include "platform/card/card_device.h"

#include <memory>

namespace platform::card {

class CardBackend {
public:
    virtual ~CardBackend() = default;

    // Opens card `index`: the device, or nullptr with *error set to an errno
    // (ENOENT when there is no such card). Thread-safe.
    virtual std::unique_ptr<CardDevice> Open(int index, int* error) = 0;
};

// The installed back end, or the default chosen at first use.
CardBackend& CurrentCardBackend();

// Installs a back end (nullptr restores the default). The caller keeps
// ownership and uninstalls it before destroying it; devices already open
// keep working on the back end that opened them.
void InstallCardBackend(CardBackend* backend);

// Installs a back end for the lifetime of the guard.
class ScopedCardBackend {
public:
    explicit ScopedCardBackend(CardBackend& backend);
    ~ScopedCardBackend();
    ScopedCardBackend(const ScopedCardBackend&) = delete;
    ScopedCardBackend& operator=(const ScopedCardBackend&) = delete;

private:
    CardBackend* previous_;
};

}  // namespace platform::card
