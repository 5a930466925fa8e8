// The player under a real X server (a private 640 x 480 Xvfb): player_demo
// plays a 160 x 120 recording; a double click maps the full-screen window,
// which shows the picture centred on black over the whole screen; Esc
// unmaps it and the demo shows the picture again; a click on the bar
// seeks and the demo prints the events. Input comes through
// XTest, pixels are read from the server. A full-screen mismatch keeps the
// expected and the shown screen as PPM files with the test output.
// gtest and the test support first: Xlib defines macros (None, Bool) that
// their headers would trip on.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/pellorin/player_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/private_x_server.h"
#include "tests/support/spawned_process.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace pellorintest {
namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
// The demo's client area is 320 x 260; the picture is centred above the
// bar's 20 pixels.
constexpr int kDemoX = 40, kDemoY = 30;
constexpr int kPictureX = (320 - 160) / 2, kPictureY = (260 - 20 - 120) / 2;

// RGB pixels of an area, as read or as expected.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB

    bool operator==(const Image&) const = default;

    void WritePpm(const std::filesystem::path& path) const {
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << width << " " << height << "\n255\n";
        for (const uint32_t p : pixels) {
            const char rgb[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)};
            out.write(rgb, 3);
        }
    }
};

// The picture drawn at (left, top) on black, in an area of the given size.
Image PictureOnBlack(const ui::Bitmap& picture, int width, int height, int left, int top) {
    Image image{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, 0)};
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            const ui::Color c = picture.PixelAt(x, y);
            image.pixels[static_cast<size_t>(top + y) * width + left + x] =
                (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
        }
    }
    return image;
}

class PlayerX11 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_THROW(server_.emplace(kScreenWidth, kScreenHeight)) << "Xvfb did not start";
        display_ = XOpenDisplay(server_->DisplayName().c_str());
        ASSERT_NE(display_, nullptr);
        root_ = DefaultRootWindow(display_);
        int base = 0, error = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(display_, &base, &error, &major, &minor));
    }
    void TearDown() override {
        demo_.reset();
        if (display_ != nullptr) XCloseDisplay(display_);
    }

    // Starts player_demo on the recording and waits for "ready".
    void StartDemo(const std::string& recording) {
        testsupport::Pipe out = testsupport::MakePipe();
        demo_.emplace(testsupport::SpawnOptions{
            .argv = {(testsupport::BinFolder() / "player_demo").string(), recording},
            .environment = {{"DISPLAY", server_->DisplayName()}, {"KVD_UI", std::nullopt}},
            .descriptors = {{out.write.Get(), 1}}});
        out.write.Close();
        out_ = std::move(out.read);
        ASSERT_EQ(testsupport::ReadLine(out_.Get()), "ready");
    }

    // The area of the root window as shown now.
    Image Read(int left, int top, int width, int height) {
        XSync(display_, False);
        XImage* shot = XGetImage(display_, root_, left, top, width, height, AllPlanes, ZPixmap);
        Image image{width, height, {}};
        if (shot == nullptr) return image;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) image.pixels.push_back(XGetPixel(shot, x, y) & 0xFFFFFF);
        }
        XDestroyImage(shot);
        return image;
    }

    // Waits (up to a guard time) until the area at (left, top) shows
    // `want`. On a mismatch both images are kept as `name`_expected.ppm and
    // `name`_shown.ppm with the test output.
    ::testing::AssertionResult Shows(const Image& want, int left, int top, const std::string& name) {
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        Image shown;
        while (true) {
            shown = Read(left, top, want.width, want.height);
            if (shown == want) return ::testing::AssertionSuccess();
            if (std::chrono::steady_clock::now() >= guard) break;
            // Another process paints: there is nothing to wait on but its
            // pixels.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const char* output = std::getenv("KVD_TEST_OUTPUT");
        const std::filesystem::path folder = std::filesystem::path(output != nullptr ? output : ".") / "pellorin_x11";
        std::filesystem::create_directories(folder);
        want.WritePpm(folder / (name + "_expected.ppm"));
        shown.WritePpm(folder / (name + "_shown.ppm"));
        return ::testing::AssertionFailure() << name << " differs; both images kept in " << folder;
    }

    // The top-level windows mapped now, newest last.
    std::vector<::Window> MappedTopLevels() {
        ::Window rootReturn = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        XQueryTree(display_, root_, &rootReturn, &parent, &children, &count);
        std::vector<::Window> mapped;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display_, children[i], &attributes) && attributes.map_state == IsViewable) {
                mapped.push_back(children[i]);
            }
        }
        if (children != nullptr) XFree(children);
        return mapped;
    }

    void DoubleClick(int x, int y) {
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        for (int i = 0; i < 2; ++i) {
            XTestFakeButtonEvent(display_, 1, True, CurrentTime);
            XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        }
        XFlush(display_);
    }

    void PressEscape() {
        const KeyCode escape = XKeysymToKeycode(display_, XK_Escape);
        XTestFakeKeyEvent(display_, escape, True, CurrentTime);
        XTestFakeKeyEvent(display_, escape, False, CurrentTime);
        XFlush(display_);
    }

    testsupport::TempDir dir_;
    std::optional<testsupport::PrivateXServer> server_;
    Display* display_ = nullptr;
    ::Window root_ = 0;
    std::optional<testsupport::SpawnedProcess> demo_;
    platform::FileDescriptor out_;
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
    XTestFakeMotionEvent(display_, -1, kDemoX + 8 + 152, kDemoY + 260 - 20 + 9, CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XFlush(display_);
    EXPECT_EQ(testsupport::ReadLine(out_.Get()), "SeekPosOver");
    EXPECT_EQ(testsupport::ReadLine(out_.Get()), "PosChange 30000");
}

}  // namespace
}  // namespace pellorintest
