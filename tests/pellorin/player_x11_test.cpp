// The player under a real X server (a private 640 x 480 Xvfb): player_demo
// plays a 160 x 120 recording; a double click maps the full-screen window,
// which shows the picture centred on black over the whole screen; Esc
// unmaps it and the demo shows the picture again; a click on the bar
// seeks and the demo prints the events. Input comes through
// XTest, pixels are read from the server. A full-screen mismatch keeps the
// expected and the shown screen as PPM files with the test output.
#include "tests/pellorin/x11_screen_fixture.h"

#include <X11/Xutil.h>

namespace pellorintest {
namespace {

class PlayerX11 : public X11ScreenTest {
protected:
    // Starts player_demo on the recording and waits for "ready".
    void StartDemo(const std::string& recording) { ASSERT_EQ(StartProgram({"player_demo", recording}), "ready"); }
};

TEST_F(PlayerX11, DoubleClickShowsThePictureFullScreenAndEscGivesItBack) {
    // The same picture twice, a minute of real playing time apart: the run
    // lasts the test, and the picture is the same whether the next record
    // has been read ahead or not.
    const std::vector<Shot> shots{Full(0, 1), Full(60'000, 1)};
    const std::string recording = (dir_ / "lesson.kvd").string();
    testfiles::WriteFile(recording, BuildRecording(shots));
    const ui::Bitmap picture = ExpectedPicture(shots, 0);
    StartDemo(recording);

    const Image windowed = PictureOnBlack(picture, 160, 120, 0, 0);
    const int pictureLeft = kDemoX + kPictureX, pictureTop = kDemoY + kPictureY;
    ASSERT_TRUE(Shows(windowed, pictureLeft, pictureTop, "windowed"));
    const std::vector<::Window> before = MappedTopLevels();
    ASSERT_EQ(before.size(), 1u);
    const ::Window demoWindow = before[0];

    DoubleClick(pictureLeft + 80, pictureTop + 60);
    const Image screen = PictureOnBlack(picture, kScreenWidth, kScreenHeight, (kScreenWidth - 160) / 2,
                                        (kScreenHeight - 120) / 2);
    ASSERT_TRUE(Shows(screen, 0, 0, "full_screen"));

    const std::vector<::Window> during = MappedTopLevels();
    ASSERT_EQ(during.size(), 2u);
    const ::Window fullScreen = during[0] == demoWindow ? during[1] : during[0];
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display_, fullScreen, &attributes));
    EXPECT_EQ(attributes.x, 0);
    EXPECT_EQ(attributes.y, 0);
    EXPECT_EQ(attributes.width, kScreenWidth);
    EXPECT_EQ(attributes.height, kScreenHeight);
    EXPECT_FALSE(attributes.override_redirect);
    ::Window transientFor = 0;
    ASSERT_TRUE(XGetTransientForHint(display_, fullScreen, &transientFor));
    EXPECT_EQ(transientFor, demoWindow);

    // Esc reaches the full-screen window: showing it gave it the keyboard.
    PressEscape();
    EXPECT_TRUE(Shows(windowed, pictureLeft, pictureTop, "windowed_again"));
    EXPECT_EQ(MappedTopLevels(), before);

    // A click on the middle of the bar (its track 9 pixels into the panel,
    // which lies along the bottom 20 pixels) seeks to half the duration.
    Click(kDemoX + 8 + 152, kDemoY + 260 - 20 + 9);
    EXPECT_EQ(testsupport::ReadLine(out_.Get()), "SeekPosOver");
    EXPECT_EQ(testsupport::ReadLine(out_.Get()), "PosChange 30000");
}

}  // namespace
}  // namespace pellorintest
