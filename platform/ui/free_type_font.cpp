/*
 * Measures and draws UTF-8 text with one FreeType face, which fontconfig matches for a Chinese
 * sans-serif pattern and FreeType sizes to kPixelSize pixels. Impl opens the face in its
 * constructor. When that fails the face stays null, so every glyph gets a fallback advance and no
 * coverage: Measure still returns widths, and Draw paints only an opaque background. Glyphs are
 * rendered the first time they are used and then cached by code point. Measure and Draw convert
 * the text to UTF-32 before locking, then hold the mutex for every access to Impl, including the
 * cache.
 */
#include "platform/ui/free_type_font.h"

#include "platform/base/debug_output.h"
#include "platform/base/text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::ui {
namespace {

// The size passed to FT_Set_Pixel_Sizes; it is also the fallback line height, and half of it is
// the fallback advance.
constexpr int kPixelSize = 16;

// One rendered glyph, in whole pixels. Coverage holds width*height bytes from 0 to 255, row by
// row, and is empty when nothing could be rendered.
struct Glyph {
    int advance = 0;
    int left = 0;    // from the pen position to the bitmap's left edge
    int top = 0;     // from the baseline up to the bitmap's top row
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage;
};

// These deleters destroy the fontconfig objects on every early return of FindFontFile.
struct PatternFree {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct ConfigFree {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternFree>;
using ConfigPtr = std::unique_ptr<FcConfig, ConfigFree>;

// The font file fontconfig chooses for Chinese sans-serif text.
std::string FindFontFile(int& index) {
    // Every failing step returns an empty path, which Impl treats as "no font".
    const ConfigPtr config(FcInitLoadConfigAndFonts());
    if (!config) return {};
    const PatternPtr pattern(FcNameParse(reinterpret_cast<const FcChar8*>("WenQuanYi Micro Hei,sans-serif:lang=zh-cn")));
    if (!pattern) return {};
    // Both substitutions must run before FcFontMatch so that configuration rules and default
    // values complete the pattern.
    FcConfigSubstitute(config.get(), pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const PatternPtr match(FcFontMatch(config.get(), pattern.get(), &result));
    if (!match) return {};
    FcChar8* file = nullptr;
    if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || file == nullptr) return {};
    // A missing FC_INDEX means the first face in the file.
    if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    // The returned std::string copies the name before match, which owns that storage, is
    // destroyed.
    return reinterpret_cast<const char*>(file);
}

}  // namespace

struct FreeTypeFont::Impl {
    std::mutex mutex;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // These defaults apply only when no face loads; the baseline then sits 12 pixels below the
    // origin.
    int ascent = 12;
    int lineHeight = kPixelSize;
    std::unordered_map<char32_t, Glyph> glyphs;

    Impl() {
        int index = 0;
        const std::string path = FindFontFile(index);
        if (path.empty() || FT_Init_FreeType(&library) != 0) {
            DebugOutput("ui: no font found for text; text is drawn as its background only");
            return;
        }
        if (FT_New_Face(library, path.c_str(), index, &face) != 0 || FT_Set_Pixel_Sizes(face, 0, kPixelSize) != 0) {
            DebugOutput("ui: cannot load the font " + path + "; text is drawn as its background only");
            if (face != nullptr) FT_Done_Face(face);
            face = nullptr;
            return;
        }
        // The metrics are 26.6 fixed point, rounded up here. For example, an ascender of 975 gives
        // (975+63)>>6 = 16.
        ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
        lineHeight = static_cast<int>((face->size->metrics.height + 63) >> 6);
    }

    ~Impl() {
        if (face != nullptr) FT_Done_Face(face);
        if (library != nullptr) FT_Done_FreeType(library);
    }

    // Called with the mutex held.
    const Glyph& GlyphFor(char32_t c) {
        auto it = glyphs.find(c);
        if (it != glyphs.end()) return it->second;
        Glyph glyph;
        // With no face, or when loading fails, the else branch gives the glyph an advance of 8 and
        // no bitmap.
        if (face != nullptr && FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) == 0) {
            const FT_GlyphSlot slot = face->glyph;
            const FT_Bitmap& bitmap = slot->bitmap;
            glyph.advance = static_cast<int>((slot->advance.x + 63) >> 6);
            glyph.left = slot->bitmap_left;
            glyph.top = slot->bitmap_top;
            // Only grey bitmaps are copied. Other modes keep width and height at 0, so the glyph
            // advances the pen but draws nothing.
            if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
                glyph.width = static_cast<int>(bitmap.width);
                glyph.height = static_cast<int>(bitmap.rows);
                glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * glyph.height);
                for (int y = 0; y < glyph.height; ++y) {
                    // The pitch can be wider than the bitmap, so each row is copied separately.
                    const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
                    std::copy(row, row + glyph.width, glyph.coverage.begin() + static_cast<std::ptrdiff_t>(y) * glyph.width);
                }
            }
        } else {
            glyph.advance = kPixelSize / 2;
        }
        // Failed glyphs are cached as well, so a missing character is not loaded again. References
        // stay valid because inserting into an unordered_map does not move its elements.
        return glyphs.emplace(c, std::move(glyph)).first->second;
    }

    // Called with the mutex held.
    int Width(const std::u32string& text) {
        int width = 0;
        for (char32_t c : text) width += GlyphFor(c).advance;
        return width;
    }
};

FreeTypeFont& FreeTypeFont::Default() {
    static FreeTypeFont* font = new FreeTypeFont();  // lives as long as the process
    return *font;
}

FreeTypeFont::FreeTypeFont() : impl_(std::make_unique<Impl>()) {}
FreeTypeFont::~FreeTypeFont() = default;

// The height is always the line height, even for empty text, which has width 0.
Size FreeTypeFont::Measure(std::string_view utf8) {
    const std::u32string text = Utf8ToUtf32(utf8);
    std::lock_guard lock(impl_->mutex);
    return Size{impl_->Width(text), impl_->lineHeight};
}

void FreeTypeFont::Draw(Bitmap& target, const Rect& clip, Point origin, std::string_view utf8, const TextStyle& style) {
    const std::u32string text = Utf8ToUtf32(utf8);
    std::lock_guard lock(impl_->mutex);
    // The background covers the measured width times the line height, clipped, and is painted
    // before any glyph.
    if (style.opaque) {
        target.Fill(Rect::FromSize(origin.x, origin.y, impl_->Width(text), impl_->lineHeight).Intersect(clip),
                    style.background);
    }
    int penX = origin.x;
    const int baseline = origin.y + impl_->ascent;
    for (char32_t c : text) {
        const Glyph& glyph = impl_->GlyphFor(c);
        const int left = penX + glyph.left;
        const int top = baseline - glyph.top;
        // When the glyph lies outside clip, Intersect returns an all-zero rectangle and both loops
        // are skipped.
        const Rect area = Rect::FromSize(left, top, glyph.width, glyph.height).Intersect(clip);
        for (int y = area.top; y < area.bottom; ++y) {
            const std::uint8_t* cover = glyph.coverage.data() + static_cast<std::ptrdiff_t>(y - top) * glyph.width;
            // Pixels take 3 bytes each, in blue, green, red order.
            std::uint8_t* p = target.Row(y) + area.left * 3;
            for (int x = area.left; x < area.right; ++x, p += 3) {
                const unsigned a = cover[x - left];
                if (a == 0) continue;
                // The text colour is blended with the pixel by coverage, and +127 rounds. For
                // example, blue 255 over 0 at a = 128 gives 32767/255 = 128.
                p[0] = static_cast<std::uint8_t>((style.color.b * a + p[0] * (255 - a) + 127) / 255);
                p[1] = static_cast<std::uint8_t>((style.color.g * a + p[1] * (255 - a) + 127) / 255);
                p[2] = static_cast<std::uint8_t>((style.color.r * a + p[2] * (255 - a) + 127) / 255);
            }
        }
        penX += glyph.advance;
    }
}

}  // namespace platform::ui
