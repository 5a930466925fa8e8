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
        if (bytes > limit_ - taken) return false;
    } while (!taken_.compare_exchange_weak(taken, taken + bytes));
    return true;
}

void PictureBudget::Give(size_t bytes) { taken_.fetch_sub(bytes); }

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
