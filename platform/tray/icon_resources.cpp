/*
 * A process-wide registry that maps numbers to immutable icon groups behind a mutex, plus the
 * ranking that picks one image of a group for a target size. Groups are held as shared_ptr to
 * const, so a caller's loaded group stays valid after a later registration replaces it.
 */
#include "platform/tray/icon_resources.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>

namespace platform::tray {
namespace {

struct Resources {
    std::mutex mutex;
    std::map<int, std::shared_ptr<const IconGroup>> groups;
};

Resources& TheResources() {
    static Resources resources;
    return resources;
}

}  // namespace

void RegisterIconGroup(int number, IconGroup group) {
    // The shared group is built before the lock is taken, so the time spent holding the mutex
    // stays short.
    auto shared = std::make_shared<const IconGroup>(std::move(group));
    Resources& resources = TheResources();
    std::lock_guard lock(resources.mutex);
    resources.groups[number] = std::move(shared);
}

std::shared_ptr<const IconGroup> LoadIconGroup(int number) {
    Resources& resources = TheResources();
    std::lock_guard lock(resources.mutex);
    auto it = resources.groups.find(number);
    return it == resources.groups.end() ? nullptr : it->second;
}

const IconImage* BestIconImage(const IconGroup& group, int size) {
    // Ranks an image: large enough first, then the closest in size, then
    // the deepest in colour.
    auto rank = [size](const IconImage& image) {
        const int side = std::max(image.width, image.height);
        const bool largeEnough = side >= size;
        // Tuples compare in order. For size 24 with images of side 16, 32 and 48, the 32 and 48
        // images are large enough, and -32 > -48 picks 32. When no image is large enough, the
        // largest side wins. Equal sides go to the higher bitCount.
        return std::make_tuple(largeEnough, largeEnough ? -side : side, image.bitCount);
    };
    const IconImage* best = nullptr;
    for (const IconImage& image : group) {
        if (image.width <= 0 || image.height <= 0) continue;
        // A strict > keeps the earliest image among those of equal rank. Images with a zero or
        // negative dimension are never chosen.
        if (best == nullptr || rank(image) > rank(*best)) best = &image;
    }
    return best;
}

}  // namespace platform::tray
