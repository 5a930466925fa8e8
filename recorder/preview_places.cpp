/*
 * Holds the two preview slots under one mutex; each method only swaps or copies a shared pointer
 * inside the lock. Close and ShowFrame run after the lock is released, so work on one preview
 * never holds up another thread.
 */
#include "recorder/preview_places.h"

#include <utility>

namespace recorder {
namespace {

// Every kind other than Screen maps to slot 1.
size_t IndexOf(PreviewPlaces::Kind kind) { return kind == PreviewPlaces::Kind::Screen ? 0 : 1; }

}  // namespace

PreviewPlaces::~PreviewPlaces() { CloseAll(); }

void PreviewPlaces::Place(Kind kind, std::shared_ptr<PreviewWindow> preview) {
    std::shared_ptr<PreviewWindow> before;
    {
        std::lock_guard lock(mutex_);
        before = std::exchange(places_[IndexOf(kind)], std::move(preview));
    }
    if (before) before->Close();
}

bool PreviewPlaces::Has(Kind kind) const {
    std::lock_guard lock(mutex_);
    return places_[IndexOf(kind)] != nullptr;
}

void PreviewPlaces::Show(Kind kind, const common::tagINDEX& record) {
    std::shared_ptr<PreviewWindow> preview;
    {
        std::lock_guard lock(mutex_);
        preview = places_[IndexOf(kind)];
    }
    if (preview) preview->ShowFrame(record);
}

void PreviewPlaces::CloseAll() {
    for (const Kind kind : {Kind::Screen, Kind::Camera}) {
        if (const std::shared_ptr<PreviewWindow> preview = Take(kind)) preview->Close();
    }
}

std::shared_ptr<PreviewWindow> PreviewPlaces::Take(Kind kind) {
    std::lock_guard lock(mutex_);
    // Moving out leaves the slot empty, so a second CloseAll finds nothing to close.
    return std::move(places_[IndexOf(kind)]);
}

}  // namespace recorder
