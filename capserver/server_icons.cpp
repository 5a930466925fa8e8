/*
 * Draws the server's icons at run time and hands them to the tray by number. Draw paints one
 * picture at one pixel size, and Group repeats it for each (size, colour depth) pair.
 * ServerIconGroup chooses the badge and the size list for a number, and RegisterServerIcons
 * registers all four numbers once.
 */
#include "capserver/server_icons.h"

#include <mutex>
#include <utility>
#include <vector>

#include "capserver/icon_painter.h"

namespace capserver {
namespace {

enum class Badge { Ready, Recording, Paused };

constexpr std::uint32_t kCase = 0x1A3A8A;
constexpr std::uint32_t kScreen = 0x8FD3FF;
constexpr std::uint32_t kStand = 0x5A5A5A;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kDark = 0x303030;

// The picture in the 16 x 16 design's units: a monitor on its stand, a
// round badge at its lower right.
IconPainter Draw(Badge badge, int size) {
    IconPainter painter(size);
    painter.RoundRect(0.5, 1.5, 15.5, 12, 1.5, kCase);
    painter.RoundRect(2, 3, 14, 10.5, 0.5, kScreen);
    painter.RoundRect(6.5, 12, 9.5, 13.5, 0, kStand);
    painter.RoundRect(4, 13.5, 12, 15.5, 0.8, kStand);
    // Later shapes paint over earlier ones: the 2.7-radius badge covers this white disc of radius
    // 3.6, which leaves a white ring 0.9 units wide around it.
    painter.Disc(12, 11.5, 3.6, kWhite);
    switch (badge) {
    case Badge::Ready:
        painter.Disc(12, 11.5, 2.7, 0x2EAD3A);
        break;
    case Badge::Recording:
        painter.Disc(12, 11.5, 2.7, 0xD92B2B);
        break;
    case Badge::Paused:
        painter.Disc(12, 11.5, 2.7, 0xE0B000);
        // The two bars are each 1.1 units wide and sit symmetrically about the badge centre at 12,
        // with mid-points at 10.85 and 13.15.
        painter.RoundRect(10.3, 10, 11.4, 13, 0.2, kDark);
        painter.RoundRect(12.6, 10, 13.7, 13, 0.2, kDark);
        break;
    }
    return painter;
}

// One image per (size, colour depth) pair.
platform::tray::IconGroup Group(Badge badge, const std::vector<std::pair<int, int>>& sizesAndDepths) {
    platform::tray::IconGroup group;
    // The group holds one image per pair, in list order: eight for the program sizes and two for
    // the state sizes.
    for (const auto& [size, bitCount] : sizesAndDepths) group.push_back(Draw(badge, size).Image(bitCount));
    return group;
}

const std::vector<std::pair<int, int>> kProgramSizes = {{16, 4}, {32, 4}, {16, 8}, {32, 8}, {48, 8},
                                                        {16, 32}, {32, 32}, {48, 32}};
const std::vector<std::pair<int, int>> kStateSizes = {{16, 4}, {32, 4}};

}  // namespace

platform::tray::IconGroup ServerIconGroup(int number) {
    switch (number) {
    case kProgramIcon:
    // Both numbers fall through to the same ready picture at the same eight sizes.
    case kSmallIcon: return Group(Badge::Ready, kProgramSizes);
    case kRecordingIcon: return Group(Badge::Recording, kStateSizes);
    case kPausedIcon: return Group(Badge::Paused, kStateSizes);
    default: return {};
    }
}

void RegisterServerIcons() {
    static std::once_flag once;
    // call_once makes repeated or concurrent calls register the groups only once; later callers
    // wait until the first call has finished.
    std::call_once(once, [] {
        for (int number : {kProgramIcon, kSmallIcon, kRecordingIcon, kPausedIcon}) {
            platform::tray::RegisterIconGroup(number, ServerIconGroup(number));
        }
    });
}

}  // namespace capserver
