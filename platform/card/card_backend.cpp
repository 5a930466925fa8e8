#include "platform/card/card_backend.h"

#include "platform/card/dev_card_backend.h"
#include "platform/card/simulated_card.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace platform::card {
namespace {

// The largest frame side KVD_CARD_SIZE may ask for; the card's own limit
// (the host's 6 MiB read buffer) is the reader's business.
constexpr int kMaxSide = 8192;

std::atomic<CardBackend*> g_installed{nullptr};

// "WIDTHxHEIGHT" from KVD_CARD_SIZE into the configuration; anything else
// keeps the default size.
void ApplySize(const char* text, SimulatedCardConfig* config) {
    if (text == nullptr) return;
    int width = 0;
    int height = 0;
    char end = 0;
    if (std::sscanf(text, "%dx%d%c", &width, &height, &end) == 2 && width > 0 && height > 0 && width <= kMaxSide &&
        height <= kMaxSide) {
        config->frameWidth = width;
        config->frameHeight = height;
    }
}

CardBackend& DefaultBackend() {
    // Made once and never destroyed: a library may still hold devices
    // while the process's statics go.
    static CardBackend* const backend = []() -> CardBackend* {
        const char* choice = std::getenv("KVD_CARD");
        if (choice != nullptr && std::string_view(choice) == "simulated") {
            SimulatedCardConfig config;
            config.logCalls = false;
            ApplySize(std::getenv("KVD_CARD_SIZE"), &config);
            return new SimulatedCard(config);
        }
        return new DevCardBackend();
    }();
    return *backend;
}

}  // namespace

CardBackend& CurrentCardBackend() {
    CardBackend* installed = g_installed.load(std::memory_order_acquire);
    return installed ? *installed : DefaultBackend();
}

void InstallCardBackend(CardBackend* backend) { g_installed.store(backend, std::memory_order_release); }

ScopedCardBackend::ScopedCardBackend(CardBackend& backend)
    : previous_(g_installed.exchange(&backend, std::memory_order_acq_rel)) {}

ScopedCardBackend::~ScopedCardBackend() { g_installed.store(previous_, std::memory_order_release); }

}  // namespace platform::card
