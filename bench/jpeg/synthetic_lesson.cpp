/*
 * Encodes rectangles of one painted desktop to JPEG and hands each record with its payload to a
 * callback. Full frames come from the desktop as painted, partial rectangles from a shifted copy,
 * and all share one codec and one reused output buffer.
 */
#include "bench/jpeg/synthetic_lesson.h"

#include <random>

#include "bench/jpeg/screen_picture.h"
#include "common/ijl_jpeg_lib.h"

namespace bench {

void MakeLesson(const LessonPlan& plan,
                const std::function<void(const common::tagINDEX& record, const std::vector<uint8_t>& jpeg)>& take) {
    const ScreenPicture screen = MakeScreenPicture(plan.width, plan.height);
    ScreenPicture changed = screen;
    for (size_t i = 0; i < changed.pixels.size(); ++i) {
        // Byte i takes byte i + 2931, which is 977 whole pixels, so B, G, R stay aligned; the
        // index wraps at the end of the buffer.
        changed.pixels[i] = screen.pixels[(i + 3 * 977) % screen.pixels.size()];
    }
    common::IJL_JpegLib codec(plan.quality, 24);
    std::vector<uint8_t> jpeg;
    auto add = [&](uint32_t time, const common::Rect& rect, const ScreenPicture& from) {
        const std::vector<uint8_t> pixels = from.Crop(rect.left, rect.top, rect.Width(), rect.Height());
        // Sized for the worst case first, then shrunk to the byte count Encode returns.
        jpeg.resize(common::IJL_JpegLib::MaxEncodedSize(rect.Width(), rect.Height()));
        jpeg.resize(static_cast<size_t>(codec.Encode(rect, pixels.data(), jpeg.data(), jpeg.size(), false)));
        common::tagINDEX record;
        record.type = 1;
        record.time = time;
        record.size = static_cast<uint32_t>(jpeg.size());
        record.rect = rect;
        take(record, jpeg);
    };

    std::mt19937 random(plan.seed);
    // With the defaults, times 0 to 120,000 in steps of 100 give 1,201 records, with full frames
    // at 0 and 120,000.
    for (uint32_t time = 0; time <= plan.lastTime; time += plan.frameMs) {
        if (time % plan.keyPeriodMs == 0) {
            add(time, {0, 0, plan.width, plan.height}, screen);
            continue;
        }
        const uint32_t kind = random() % 10;
        int w;
        int h;
        if (kind < 6) {
            w = 24 + static_cast<int>(random() % 80);
            h = 16 + static_cast<int>(random() % 40);
        } else if (kind < 9) {
            w = 240 + static_cast<int>(random() % 480);
            h = 18 + static_cast<int>(random() % 60);
        } else {
            w = 320 + static_cast<int>(random() % 640);
            h = 200 + static_cast<int>(random() % 400);
        }
        // Keeps the rectangle inside the picture: x lies in [0, width - w).
        const int x = static_cast<int>(random() % static_cast<uint32_t>(plan.width - w));
        const int y = static_cast<int>(random() % static_cast<uint32_t>(plan.height - h));
        add(time, {x, y, x + w, y + h}, changed);
    }
}

}  // namespace bench
