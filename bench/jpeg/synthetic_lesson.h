#pragma once
// A synthetic lesson for the benchmarks: the records a screen recorder makes
// of a lesson's desktop (ScreenPicture). A full frame every key period, and
// between them one changed rectangle a frame: 60 % caret, cursor and typed
// characters, 30 % a line of text or a menu, 10 % a dialog or a scrolled
// block, at random places. Each rectangle is cut from the desktop shifted, so
// that it shows other content than it covers. Deterministic for a seed.

#include <cstdint>
#include <functional>
#include <vector>

#include "common/tag_index.h"

namespace bench {

struct LessonPlan {
    int width = 1920;
    int height = 1080;
    uint32_t lastTime = 120'000;  // ms; records from 0 up to and including it
    uint32_t frameMs = 100;
    uint32_t keyPeriodMs = 120'000;
    int quality = 100;
    uint32_t seed = 20240611;
};

// Calls `take` for each record, in time order, with its JPEG payload (valid
// during the call); the record's `type`, `time`, `size` and `rect` are set.
void MakeLesson(const LessonPlan& plan,
                const std::function<void(const common::tagINDEX& record, const std::vector<uint8_t>& jpeg)>& take);

}  // namespace bench
