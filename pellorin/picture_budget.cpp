/*
 * Keeps one atomic byte count against a fixed limit. Take reserves bytes with a compare-and-swap
 * loop, Give returns them, and Share::Resize turns a target size into a Take of the growth or a
 * Give of the shrink.
 */
#include "pellorin/picture_budget.h"

namespace pellorin {

PictureBudget& PictureBudget::Players() {
    // Trivially destructible: players that outlive static destruction still
    // find it.
    static PictureBudget budget(kPlayersBytes);
    return budget;
}

bool PictureBudget::Take(size_t bytes) {
    size_t taken = taken_.load();
    do {
        // Testing against limit_ minus taken avoids the overflow that taken plus bytes could
        // cause.
        if (bytes > limit_ - taken) return false;
    } while (!taken_.compare_exchange_weak(taken, taken + bytes));
    return true;
}

void PictureBudget::Give(size_t bytes) { taken_.fetch_sub(bytes); }

std::string PictureBudget::Refusal(size_t bytes) const {
    constexpr size_t kMiB = size_t{1} << 20;
    return std::to_string(bytes / kMiB) + " MiB do not fit the players' budget: " + std::to_string(taken() / kMiB) +
           " of " + std::to_string(limit_ / kMiB) + " MiB taken";
}

bool PictureBudget::Share::Resize(size_t bytes) {
    if (bytes > bytes_) {
        if (!budget_.Take(bytes - bytes_)) return false;
    } else {
        budget_.Give(bytes_ - bytes);
    }
    bytes_ = bytes;
    return true;
}

}  // namespace pellorin
