#pragma once
// The default font: the face fontconfig picks for Chinese sans-serif text
// (WenQuanYi Micro Hei when installed), rendered by FreeType at 16 pixels
// with grey anti-aliasing. Glyphs are cached. Safe from any thread.

#include "platform/ui/device_context.h"
#include "platform/ui/geometry.h"
#include "platform/ui/picture.h"

#include <memory>
#include <string_view>

namespace platform::ui {

class FreeTypeFont {
public:
    // The process's default font, loaded at the first use. When no font can
    // be loaded, text takes the size of its background box and draws nothing
    // else (reported once to the debug output).
    static FreeTypeFont& Default();

    ~FreeTypeFont();
    FreeTypeFont(const FreeTypeFont&) = delete;
    FreeTypeFont& operator=(const FreeTypeFont&) = delete;

    Size Measure(std::string_view utf8);
    // Draws into the target with its top-left corner at the origin, only
    // inside clip.
    void Draw(Bitmap& target, const Rect& clip, Point origin, std::string_view utf8, const TextStyle& style);

private:
    FreeTypeFont();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::ui
