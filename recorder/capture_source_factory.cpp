/*
 * Builds the run's local capture source: the screen grabber sized to the screen, or the VGA card
 * that vgaCapDev picks, sized from the card's own frame. A card whose construction throws
 * CaptureStartCancelled gives an empty source marked cancelled.
 */
#include "recorder/capture_source_factory.h"

#include "common/scr_cap.h"
#include "recorder/capture_start_cancelled.h"
#include "recorder/ivs_vga_cap.h"
#include "recorder/ky_vga_cap.h"

namespace recorder {
namespace {

constexpr int32_t kIVSeeCard = 1;
constexpr int32_t kKyLinesCard = 2;

// The card's size is read before the pointer moves into the source.
CaptureSource FromCard(std::unique_ptr<VGACapBase> card) {
    CaptureSource source;
    source.width = card->Width();
    source.height = card->Height();
    source.source = std::move(card);
    return source;
}

}  // namespace

CaptureSource CreateCaptureSource(const CaptureSettings& settings, const StartCancelled& cancelled,
                                  const std::filesystem::path& firmwareFolder, common::LogFile* log) {
    if (!settings.DkFromVGA) {
        auto grabber = std::make_unique<common::ScrCap>(false);
        CaptureSource source;
        source.width = grabber->ScreenWidth();
        source.height = grabber->ScreenHeight();
        source.source = std::move(grabber);
        return source;
    }
    try {
        if (settings.vgaCapDev == kIVSeeCard) return FromCard(std::make_unique<IVSVGACap>());
        if (settings.vgaCapDev == kKyLinesCard) return FromCard(std::make_unique<KyVGACap>(firmwareFolder, cancelled, log));
    } catch (const CaptureStartCancelled&) {
        CaptureSource none;
        none.cancelled = true;
        return none;
    }
    // Any other vgaCapDev gives an empty source that is not cancelled, so the start fails.
    return {};
}

}  // namespace recorder
