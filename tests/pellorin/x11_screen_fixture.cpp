/*
 * Gives each test its own Xvfb screen and an Xlib connection to it, then lets the test start a
 * program there, read pixels back and fake mouse and keyboard input. SetUp must succeed before any
 * other member is used, since each of them needs server_ and display_. StartProgram points DISPLAY
 * at the private server and waits for the program's first line of output. Shows polls Read until
 * the area matches or ten seconds pass, and writes both images out on a mismatch. Click,
 * DoubleClick and PressEscape send their events through XTest and flush them at once.
 */
#include "tests/pellorin/x11_screen_fixture.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace pellorintest {

// A binary PPM: a header with the size and a maximum of 255, then three bytes per pixel taken from
// the 0xRRGGBB word, so 0x12AB34 is written as 0x12, 0xAB, 0x34 and the top byte is dropped.
void Image::WritePpm(const std::filesystem::path& path) const {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (const uint32_t p : pixels) {
        const char rgb[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)};
        out.write(rgb, 3);
    }
}

Image PictureOnBlack(const ui::Bitmap& picture, int width, int height, int left, int top) {
    // Every pixel starts black, and the picture overwrites its part of the area; it must fit
    // inside the area at (left, top), as the indices are not checked.
    Image image{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, 0)};
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            const ui::Color c = picture.PixelAt(x, y);
            // Row-major index: with width 320, top 60 and left 80, the picture's pixel (0, 0)
            // lands at 60 * 320 + 80 = 19280.
            image.pixels[static_cast<size_t>(top + y) * width + left + x] =
                (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
        }
    }
    return image;
}

void X11ScreenTest::SetUp() {
    // A throw from the server's constructor fails the test here, so server_ is never left empty
    // for later calls.
    ASSERT_NO_THROW(server_.emplace(kScreenWidth, kScreenHeight)) << "Xvfb did not start";
    display_ = XOpenDisplay(server_->DisplayName().c_str());
    ASSERT_NE(display_, nullptr);
    root_ = DefaultRootWindow(display_);
    int base = 0, error = 0, major = 0, minor = 0;
    // Click, DoubleClick and PressEscape need XTest on this server.
    ASSERT_TRUE(XTestQueryExtension(display_, &base, &error, &major, &minor));
}

void X11ScreenTest::TearDown() {
    // The program is released before the connection is closed; display_ is still null when SetUp
    // failed before XOpenDisplay.
    program_.reset();
    if (display_ != nullptr) XCloseDisplay(display_);
}

std::optional<std::string> X11ScreenTest::StartProgram(std::vector<std::string> argv,
                                                       testsupport::EnvironmentChanges environment) {
    // argv must not be empty: its first entry is replaced by the same name under the bin folder.
    argv[0] = (testsupport::BinFolder() / argv[0]).string();
    environment.emplace_back("DISPLAY", server_->DisplayName());
    environment.emplace_back("KVD_UI", std::nullopt);
    testsupport::Pipe out = testsupport::MakePipe();
    program_.emplace(testsupport::SpawnOptions{
        .argv = std::move(argv), .environment = std::move(environment), .descriptors = {{out.write.Get(), 1}}});
    // The parent closes its own copy of the write end, so a read sees end of file once the child
    // is gone and ReadLine can return no line.
    out.write.Close();
    out_ = std::move(out.read);
    return testsupport::ReadLine(out_.Get());
}

Image X11ScreenTest::Read(int left, int top, int width, int height) {
    // XSync waits until the server has handled every earlier request, including faked input,
    // before the picture is taken.
    XSync(display_, False);
    XImage* shot = XGetImage(display_, root_, left, top, width, height, AllPlanes, ZPixmap);
    Image image{width, height, {}};
    // On failure the image has no pixels, which compares unequal to any wanted area, so Shows
    // keeps polling.
    if (shot == nullptr) return image;
    for (int y = 0; y < height; ++y) {
        // Masked to the low 24 bits to match the 0xRRGGBB layout of Image.
        for (int x = 0; x < width; ++x) image.pixels.push_back(XGetPixel(shot, x, y) & 0xFFFFFF);
    }
    XDestroyImage(shot);
    return image;
}

::testing::AssertionResult X11ScreenTest::Shows(const Image& want, int left, int top, const std::string& name) {
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    Image shown;
    while (true) {
        shown = Read(left, top, want.width, want.height);
        if (shown == want) return ::testing::AssertionSuccess();
        // The guard is checked only after a read, so at least one read happens and `shown` holds
        // the last one.
        if (std::chrono::steady_clock::now() >= guard) break;
        // Another process paints: there is nothing to wait on but its
        // pixels.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The images go to KVD_TEST_OUTPUT when it is set, otherwise to the current directory, always
    // in a pellorin_x11 subfolder.
    const char* output = std::getenv("KVD_TEST_OUTPUT");
    const std::filesystem::path folder = std::filesystem::path(output != nullptr ? output : ".") / "pellorin_x11";
    std::filesystem::create_directories(folder);
    want.WritePpm(folder / (name + "_expected.ppm"));
    shown.WritePpm(folder / (name + "_shown.ppm"));
    return ::testing::AssertionFailure() << name << " differs; both images kept in " << folder;
}

std::vector<::Window> X11ScreenTest::MappedTopLevels() {
    ::Window rootReturn = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    // The result is not checked: if the query fails, children stays null and count stays 0, so the
    // list comes back empty.
    XQueryTree(display_, root_, &rootReturn, &parent, &children, &count);
    std::vector<::Window> mapped;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // IsViewable keeps only windows that are mapped and whose ancestors are all mapped.
        if (XGetWindowAttributes(display_, children[i], &attributes) && attributes.map_state == IsViewable) {
            mapped.push_back(children[i]);
        }
    }
    // Xlib allocated the array, so it is freed with XFree.
    if (children != nullptr) XFree(children);
    return mapped;
}

void X11ScreenTest::DoubleClick(int x, int y) {
    // Screen -1 moves the pointer on the current screen; then come two press-release pairs of
    // button 1 at that spot.
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    for (int i = 0; i < 2; ++i) {
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    }
    // XFlush sends the queued fake events without waiting for the server to handle them.
    XFlush(display_);
}

void X11ScreenTest::Click(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XFlush(display_);
}

void X11ScreenTest::PressEscape() {
    // The keycode is looked up in the server's key mapping rather than fixed.
    const KeyCode escape = XKeysymToKeycode(display_, XK_Escape);
    XTestFakeKeyEvent(display_, escape, True, CurrentTime);
    XTestFakeKeyEvent(display_, escape, False, CurrentTime);
    XFlush(display_);
}

}  // namespace pellorintest
