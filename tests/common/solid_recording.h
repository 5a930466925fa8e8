#pragma once
// A recording of whole-area pictures each painted in one colour, for tests
// that look at a played recording on the screen: a scene per start time.
// Its duration is the time of its last scene.

#include <cstdint>
#include <vector>

#include "tests/common/recording_test_files.h"

namespace testfiles {

struct SolidScene {
    uint32_t time = 0;
    uint8_t red = 0, green = 0, blue = 0;
};

inline Bytes SolidRecording(int width, int height, const std::vector<SolidScene>& scenes) {
    const Rect area{0, 0, width, height};
    RecordingBytes file = RecordingBytes::Current();
    for (const SolidScene& scene : scenes) {
        // The codec takes BGR rows.
        Bytes pixels(static_cast<size_t>(width) * height * 3);
        for (size_t i = 0; i < pixels.size(); i += 3) {
            pixels[i] = scene.blue;
            pixels[i + 1] = scene.green;
            pixels[i + 2] = scene.red;
        }
        const Bytes jpeg = EncodeJpeg(area, pixels);
        file.Add(Record(scene.time, static_cast<uint32_t>(jpeg.size()), area), jpeg);
    }
    return file.Build();
}

}  // namespace testfiles
