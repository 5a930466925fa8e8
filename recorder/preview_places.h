#pragma once
// PreviewPlaces: the recorder's two places for a frame preview, one for the
// screen frames and one for the camera frames of the capture server's
// stream. Nothing in the recorder's own flow fills them; whoever places a
// preview hands it over, and the places close it.
//
// Threads: Place, Show and CloseAll from any thread (Show from the receive
// thread). Show hands a frame over outside the places' lock, keeping the
// preview alive meanwhile, so CloseAll never waits for a frame being drawn;
// a preview closed meanwhile drops the frame.

#include <memory>
#include <mutex>

#include "common/tag_index.h"
#include "recorder/preview_window.h"

namespace recorder {

class PreviewPlaces {
public:
    enum class Kind { Screen, Camera };

    PreviewPlaces() = default;
    // Closes the previews still placed.
    ~PreviewPlaces();
    PreviewPlaces(const PreviewPlaces&) = delete;
    PreviewPlaces& operator=(const PreviewPlaces&) = delete;

    // Puts the preview in its place; one there before is closed first.
    void Place(Kind kind, std::shared_ptr<PreviewWindow> preview);
    bool Has(Kind kind) const;
    // Hands the record to the preview of that kind, when one is placed.
    void Show(Kind kind, const common::tagINDEX& record);
    // Closes and removes each preview that is placed.
    void CloseAll();

private:
    std::shared_ptr<PreviewWindow> Take(Kind kind);

    mutable std::mutex mutex_;
    std::shared_ptr<PreviewWindow> places_[2];
};

}  // namespace recorder
