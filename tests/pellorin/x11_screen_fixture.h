#pragma once
// A private 640 x 480 Xvfb for tests of programs that show the player
// (player_demo, control_host): start the program on it and read its first
// line, read pixels back from the server, wait until an area shows an
// expected picture, and give input through XTest. A mismatch keeps the
// expected and the shown area as PPM files with the test output.
// gtest and the test support first: Xlib defines macros (None, Bool) that
// their headers would trip on.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/pellorin/player_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/private_x_server.h"
#include "tests/support/spawned_process.h"

#include <X11/Xlib.h>

namespace pellorintest {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;
// The demo's and the host's client area is 320 x 260 at (40, 30); the
// picture is centred above the bar's 20 pixels.
inline constexpr int kDemoX = 40, kDemoY = 30;
inline constexpr int kPictureX = (320 - 160) / 2, kPictureY = (260 - 20 - 120) / 2;

// RGB pixels of an area, as read or as expected.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB

    bool operator==(const Image&) const = default;
    void WritePpm(const std::filesystem::path& path) const;
};

// The picture drawn at (left, top) on black, in an area of the given size.
Image PictureOnBlack(const ui::Bitmap& picture, int width, int height, int left, int top);

class X11ScreenTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program (argv[0] a program of the build's bin folder) on
    // the private display, with `environment` changed as well, and returns
    // its first line of standard output (none when it ended first).
    std::optional<std::string> StartProgram(std::vector<std::string> argv,
                                            testsupport::EnvironmentChanges environment = {});

    // The area of the root window as shown now.
    Image Read(int left, int top, int width, int height);
    // Waits (up to a guard time) until the area at (left, top) shows
    // `want`; on a mismatch both images are kept as `name`_expected.ppm and
    // `name`_shown.ppm with the test output.
    ::testing::AssertionResult Shows(const Image& want, int left, int top, const std::string& name);
    // The top-level windows mapped now.
    std::vector<::Window> MappedTopLevels();
    void DoubleClick(int x, int y);
    void Click(int x, int y);
    void PressEscape();

    testsupport::TempDir dir_;
    std::optional<testsupport::PrivateXServer> server_;
    Display* display_ = nullptr;
    ::Window root_ = 0;
    std::optional<testsupport::SpawnedProcess> program_;
    platform::FileDescriptor out_;
};

}  // namespace pellorintest
