#pragma once
// A recording of whole-area pictures each painted in one colour, for tests
// that look at a played recording on the screen: a scene per start time.
// Its duration is the time of its last scene.

#include <cstdint>
#include <vector>

#include "common/ijl_jpeg_lib.h"
#include "tests/common/recording_test_files.h"

namespace testfiles {

struct SolidScene {
    uint32_t time = 0;
    uint8_t red = 0, green = 0, blue = 0;
};

inline Bytes SolidRecording(int width, int height, const std::vector<SolidScene>& scenes) {
    const Rect area{0, 0, width, height};
    common::IJL_JpegLib codec(90, 24);
    RecordingBytes file = RecordingBytes::Current();
    for (const SolidScene& scene : scenes) {
        // The codec takes BGR rows.
        Bytes pixels(static_cast<size_t>(width) * height * 3);
        for (size_t i = 0; i < pixels.size(); i += 3) {
            pixels[i] = scene.blue;
            pixels[i + 1] = scene.green;
            pixels[i + 2] = scene.red;
        }
        Bytes jpeg(common::IJL_JpegLib::MaxEncodedSize(width, height));
        const int size = codec.Encode(area, pixels.data(), jpeg.data(), jpeg.size(), false);
        jpeg.resize(static_cast<size_t>(size > 0 ? size : 0));
        file.Add(Record(scene.time, static_cast<uint32_t>(jpeg.size()), area), jpeg);
    }
    return file.Build();
}

}  // namespace testfiles
