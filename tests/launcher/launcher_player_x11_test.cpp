// The launcher as a program playing a lesson in its page: the player
// control (registered in a temporary registry) hosted in an <object> of the
// page, scripted by the page, showing the recording in the object's box
// with its seek bar, answering a click on the bar with its events, moving
// with the page, and the page's close ending the launcher.
#include "tests/launcher/launcher_x11_fixture.h"

#include <cstdlib>

#include "platform/com/class_registry.h"
#include "platform/com/registry.h"
#include "tests/common/solid_recording.h"

namespace launchertest {
namespace {

// {BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}
constexpr platform::com::CLSID kPlayer{0xBF478CE6, 0x5492, 0x4BD1, {0x8D, 0xC7, 0xC4, 0xE5, 0xB5, 0x6A, 0xA3, 0x9C}};

constexpr Rgb kPage{250, 250, 210};
constexpr Rgb kFirst{220, 40, 40};
constexpr Rgb kSecond{40, 180, 60};
// The seek bar's background, track top line and second fill row.
constexpr Rgb kBar{71, 80, 98};
constexpr Rgb kTrackTop{68, 75, 94};
constexpr Rgb kFill{15, 65, 205};
constexpr Rgb kExit{200, 40, 40};

// The object's box on the screen (the launcher's window fills it).
constexpr int kBoxLeft = 40, kBoxTop = 60, kBoxWidth = 320, kBoxHeight = 260;
// The picture fills the box above the bar's 20 pixels.
constexpr int kBarTop = kBoxTop + kBoxHeight - 20;

bool Near(Rgb a, Rgb b, int tolerance = 40) {
    return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue) < tolerance;
}

Rgb ScreenPixel(int x, int y) { return Screenshot().At(x, y); }

std::string LessonPage(const std::string& recording) {
    return "<html><body style='margin:0;height:2000px;background:rgb(250,250,210)'>"
           "<object id='Player' classid='clsid:BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C'"
           " style='position:absolute;left:40px;top:60px;width:320px;height:260px'></object>"
           "<button style='position:absolute;left:500px;top:200px;width:200px;height:80px;border:0;"
           "background:rgb(40,40,200)' onclick='window.scrollBy(0, 100)'>scroll</button>"
           "<button style='position:absolute;left:500px;top:400px;width:200px;height:80px;border:0;"
           "background:rgb(200,40,40)' onclick='window.close()'>exit</button>"
           "<script for='Player' event='PosChange(nTime)'>alert('PosChange ' + nTime);</script>"
           "<script>"
           "Player.ShowProgressBar = true;"
           "Player.FileName = '" + recording + "';"
           "Player.Start();"
           "Player.attachEvent('SeekPosOver', function () { alert('SeekPosOver'); });"
           "var wait = setInterval(function () {"
           "  if (!(Player.Duration > 0)) return;"
           "  clearInterval(wait);"
           "  alert('Duration ' + Player.Duration);"
           "  Player.SeekPos(6000);"
           "}, 10);"
           "</script></body></html>";
}

using LauncherPlayerX11 = LauncherProgramX11;

TEST_F(LauncherPlayerX11, APagePlaysItsLessonInTheObjectsBoxAndItsCloseEndsTheLauncher) {
    signal(SIGPIPE, SIG_IGN);
    // The control registered where the launcher will look.
    const fs::path registry = temp_ / "registry";
    setenv(platform::com::kRegistryVariable, registry.c_str(), 1);
    ASSERT_EQ(platform::com::RegisterInprocServer(kPlayer, KVD_PELLORIN_MODULE), platform::com::S_OK);
    unsetenv(platform::com::kRegistryVariable);

    // 320 x 240: the first colour until 5 s, the second after; 10 s long.
    const fs::path recording = temp_ / "lesson.kvd";
    testfiles::WriteFile(recording, testfiles::SolidRecording(320, 240,
                                                              {{0, kFirst.red, kFirst.green, kFirst.blue},
                                                               {5000, kSecond.red, kSecond.green, kSecond.blue},
                                                               {10000, kSecond.red, kSecond.green, kSecond.blue}}));
    const fs::path page = temp_ / "lesson" / "index.htm";
    fs::create_directories(page.parent_path());
    testsupport::WriteFileBytes(page, LessonPage(recording.string()));

    // A launcher of a name of its own: its clean-up ends its namesakes.
    const fs::path program = temp_ / "app" / UniqueName("kvdplayer");
    fs::create_directories(program.parent_path());
    fs::copy_file(testsupport::BinFolder() / "brannock", program);
    const auto launcher =
        StartLauncher({program.string(), page.string()}, {{platform::com::kRegistryVariable, registry.string()}});

    // The page's alerts, as the launcher's debug output reports them.
    const auto duration = LineWith(": Duration ");
    ASSERT_TRUE(duration);
    EXPECT_TRUE(duration->ends_with(": Duration 10000")) << *duration;
    ASSERT_TRUE(LineWith(": SeekPosOver"));

    // Sought to 6 s: the second colour in the box, the bar below it.
    const auto shows = [](int top, Rgb picture) {
        return Near(ScreenPixel(kBoxLeft + 160, top + 120), picture) &&
               Near(ScreenPixel(kBoxLeft + 160, kBarTop - (kBoxTop - top) + 2), kBar, 6);
    };
    ASSERT_TRUE(RunGlibUntil([&] { return shows(kBoxTop, kSecond); })) << Screenshot("launcher_player_wait").Path();
    const Screenshot shot("launcher_player");
    for (const auto& [x, y] : {std::pair{kBoxLeft, kBoxTop}, std::pair{kBoxLeft + kBoxWidth - 1, kBoxTop},
                               std::pair{kBoxLeft, kBarTop - 1}, std::pair{kBoxLeft + kBoxWidth - 1, kBarTop - 1}}) {
        EXPECT_TRUE(Near(shot.At(x, y), kSecond)) << x << "," << y << " " << shot.Path();
    }
    EXPECT_TRUE(Near(shot.At(kBoxLeft - 1, kBoxTop + 100), kPage)) << shot.Path();
    EXPECT_TRUE(Near(shot.At(kBoxLeft + kBoxWidth, kBoxTop + 100), kPage)) << shot.Path();
    EXPECT_TRUE(Near(shot.At(kBoxLeft + 100, kBoxTop - 1), kPage)) << shot.Path();
    EXPECT_TRUE(Near(shot.At(kBoxLeft + 100, kBoxTop + kBoxHeight), kPage)) << shot.Path();
    // The bar's strip: its background, the track's top line to its right
    // end, the fill from its left end.
    EXPECT_TRUE(Near(shot.At(kBoxLeft + 160, kBarTop + 2), kBar, 6)) << shot.Path();
    EXPECT_TRUE(Near(shot.At(kBoxLeft + kBoxWidth - 9, kBarTop + 8), kTrackTop, 6)) << shot.Path();
    EXPECT_TRUE(Near(shot.At(kBoxLeft + 10, kBarTop + 10), kFill, 6)) << shot.Path();
    EXPECT_TRUE(Near(shot.At(kBoxLeft + 4, kBarTop + 10), kBar, 6)) << shot.Path();

    Display* display = XOpenDisplay(GtkSession::Get().DisplayName().c_str());
    ASSERT_NE(display, nullptr);
    // The middle of the bar's track: half the duration.
    Click(display, kBoxLeft + 8 + (kBoxWidth - 16) / 2, kBarTop + 9);
    const auto position = LineWith(": PosChange ");
    ASSERT_TRUE(position);
    const long asked = std::strtol(position->substr(position->rfind(' ') + 1).c_str(), nullptr, 10);
    EXPECT_NEAR(asked, 5000, 100) << *position;

    // Scrolled by 100 pixels: picture and bar 100 pixels higher.
    Click(display, 600, 240);
    // The page repainted too: the exit button (400 to 480) 100 pixels higher.
    ASSERT_TRUE(RunGlibUntil([&] {
        return shows(kBoxTop - 100, kSecond) && Near(ScreenPixel(600, 310), kExit) && Near(ScreenPixel(600, 390), kPage);
    }))
        << Screenshot("launcher_player_scroll_wait").Path();
    const Screenshot scrolled("launcher_player_scrolled");
    EXPECT_TRUE(Near(scrolled.At(kBoxLeft + 160, kBarTop - 100 - 1), kSecond)) << scrolled.Path();
    EXPECT_TRUE(Near(scrolled.At(kBoxLeft + 160, kBarTop - 100 + 2), kBar, 6)) << scrolled.Path();
    EXPECT_TRUE(Near(scrolled.At(kBoxLeft + 160, kBoxTop + kBoxHeight - 100), kPage)) << scrolled.Path();
    EXPECT_TRUE(Near(scrolled.At(kBoxLeft + 160, kBoxTop + kBoxHeight - 1), kPage)) << scrolled.Path();

    // The exit button (scrolled too) closes the window; Yes ends the launcher.
    Click(display, 600, 340);
    EXPECT_TRUE(LineWith("box: 确认"));
    ASSERT_TRUE(PressEnterIn(display, "确认"));
    XCloseDisplay(display);
    const std::optional<int> status = launcher->WaitForExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

}  // namespace
}  // namespace launchertest
