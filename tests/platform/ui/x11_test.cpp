// The X11 back end under Xvfb, seen from outside: the demo program draws,
// and this test reads the X server's pixels, synthesizes input with XTest
// and checks the full-screen pop-up. Each test starts an Xvfb server of its
// own, so that tests running at the same time on the shared display neither
// disturb these nor are covered by the full-screen pop-up (label x11).
// gtest and the test support first: Xlib defines macros (None, Bool) that
// their headers would trip on.
#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/private_x_server.h"
#include "tests/support/temp_dir.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <poll.h>
#include <optional>
#include <string>
#include <vector>

namespace {

// The demo program on the given display, its standard output read line by
// line.
class Demo {
public:
    Demo(const std::string& display, const std::vector<std::string>& args) {
        const std::string program = testsupport::BinFolder() / "ui_demo";
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        int input[2];
        EXPECT_EQ(pipe(input), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, input[1]);
        std::vector<std::string> arguments{program};
        arguments.insert(arguments.end(), args.begin(), args.end());
        testsupport::StringList argv(std::move(arguments));
        testsupport::StringList envp(testsupport::ChildEnvironment({{"DISPLAY", display}, {"KVD_UI", std::nullopt}}));
        EXPECT_EQ(posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        close(input[0]);
        out_ = fdopen(fds[0], "r");
        in_ = input[1];
    }
    ~Demo() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            Wait();
        }
        if (out_ != nullptr) std::fclose(out_);
        if (in_ >= 0) close(in_);
    }
    // A line to the demo's standard input.
    void Say(const std::string& line) {
        const std::string text = line + "\n";
        EXPECT_EQ(write(in_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // The next line, waiting for it; empty at the end of the output.
    std::string Line() {
        char buffer[256];
        if (out_ == nullptr || std::fgets(buffer, sizeof buffer, out_) == nullptr) return {};
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        return line;
    }
    int Wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
    int in_ = -1;
};

class X11 : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_THROW(server_.emplace(1280, 800)) << "Xvfb did not start";
        display_ = XOpenDisplay(DisplayName().c_str());
        ASSERT_NE(display_, nullptr) << "cannot open " << DisplayName();
        root_ = DefaultRootWindow(display_);
    }
    void TearDown() override {
        if (display_ != nullptr) XCloseDisplay(display_);
    }

    // The top-level window titled `title` of the given process's making:
    // the newest one of that name.
    Window FindDemoWindow(const std::string& title = "kvd ui demo") {
        Window found = 0, rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        XQueryTree(display_, root_, &rootReturn, &parent, &children, &count);
        for (unsigned i = 0; i < count; ++i) {
            char* name = nullptr;
            if (XFetchName(display_, children[i], &name) && name != nullptr) {
                if (std::string(name) == title) found = children[i];
                XFree(name);
            }
        }
        if (children != nullptr) XFree(children);
        return found;
    }

    unsigned long PixelAt(Window window, int x, int y) {
        XImage* image = XGetImage(display_, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) return 0xDEADBEEF;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }

    void Close(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        XSendEvent(display_, window, False, NoEventMask, &event);
        XFlush(display_);
    }

    const std::string& DisplayName() const { return server_->DisplayName(); }

    std::optional<testsupport::PrivateXServer> server_;
    Display* display_ = nullptr;
    Window root_ = 0;
};

TEST_F(X11, AWindowShowsTheDrawnPicture) {
    Demo demo(DisplayName(), {});
    ASSERT_EQ(demo.Line(), "ready 320 240");
    const Window window = FindDemoWindow();
    ASSERT_NE(window, 0u);
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display_, window, &attributes));
    EXPECT_EQ(attributes.width, 320);
    EXPECT_EQ(attributes.height, 240);
    EXPECT_EQ(attributes.map_state, IsViewable);
    EXPECT_EQ(PixelAt(window, 80, 60), 0xFF0000u);
    EXPECT_EQ(PixelAt(window, 240, 60), 0x00FF00u);
    EXPECT_EQ(PixelAt(window, 80, 180), 0x0000FFu);
    EXPECT_EQ(PixelAt(window, 240, 180), 0xFFFFFFu);
    // The caption's opaque white box at its origin.
    EXPECT_EQ(PixelAt(window, 5, 5), 0xFFFFFFu);
    Close(window);
    EXPECT_EQ(demo.Line(), "");
    EXPECT_EQ(demo.Wait(), 0);
}

TEST_F(X11, ASynthesizedClickAndKeyReachTheHandler) {
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(display_, &eventBase, &errorBase, &major, &minor));
    Demo demo(DisplayName(), {});
    ASSERT_EQ(demo.Line(), "ready 320 240");
    const Window window = FindDemoWindow();
    ASSERT_NE(window, 0u);
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window, root_, 100, 50, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display_, -1, rootX, rootY, CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XFlush(display_);
    EXPECT_EQ(demo.Line(), "click 100 50");
    const KeyCode escape = XKeysymToKeycode(display_, XK_Escape);
    XTestFakeKeyEvent(display_, escape, True, CurrentTime);
    XTestFakeKeyEvent(display_, escape, False, CurrentTime);
    XFlush(display_);
    EXPECT_EQ(demo.Line(), "key 27");
    EXPECT_EQ(demo.Line(), "");  // Esc ends the demo
    EXPECT_EQ(demo.Wait(), 0);
}

TEST_F(X11, AFullScreenPopupCoversTheScreen) {
    Demo demo(DisplayName(), {"--fullscreen"});
    const int width = DisplayWidth(display_, DefaultScreen(display_));
    const int height = DisplayHeight(display_, DefaultScreen(display_));
    ASSERT_EQ(demo.Line(), "ready " + std::to_string(width) + " " + std::to_string(height));
    const Window window = FindDemoWindow();
    ASSERT_NE(window, 0u);
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display_, window, &attributes));
    EXPECT_EQ(attributes.x, 0);
    EXPECT_EQ(attributes.y, 0);
    EXPECT_EQ(attributes.width, width);
    EXPECT_EQ(attributes.height, height);
    EXPECT_FALSE(attributes.override_redirect);  // not top-most
    XSync(display_, False);
    for (auto [x, y] : {std::pair{0, 0}, {width - 1, 0}, {0, height - 1}, {width - 1, height - 1}, {width / 2, height / 2}}) {
        EXPECT_EQ(PixelAt(root_, x, y), 0x00FF00u) << x << "," << y;
    }
    Close(window);
    EXPECT_EQ(demo.Wait(), 0);
}

}  // namespace

namespace {

// The frame of hosted controls: a ui window embedded into another client's
// window shows there at its place, and outlives that window's end.
TEST_F(X11, AnEmbeddedWindowShowsInTheForeignWindowAndOutlivesIt) {
    const Window foreign = XCreateSimpleWindow(display_, root_, 100, 100, 500, 400, 0, 0, 0x808080);
    XMapWindow(display_, foreign);
    XSync(display_, False);
    Demo demo(DisplayName(), {"--embed", std::to_string(foreign)});
    ASSERT_EQ(demo.Line(), "ready 320 240");

    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(display_, foreign, &rootReturn, &parent, &children, &count));
    ASSERT_EQ(count, 1u);
    const Window embedded = children[0];
    XFree(children);
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display_, embedded, &attributes));
    EXPECT_EQ(attributes.x, 40);
    EXPECT_EQ(attributes.y, 30);
    EXPECT_EQ(attributes.map_state, IsViewable);
    EXPECT_EQ(PixelAt(foreign, 40 + 80, 30 + 60), 0xFF0000u);
    EXPECT_EQ(PixelAt(foreign, 40 + 240, 30 + 180), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(foreign, 10, 10), 0x808080u);

    // The foreign window goes first and takes the embedded one with it; the
    // demo lives on and still ends cleanly.
    XDestroyWindow(display_, foreign);
    XSync(display_, False);
    demo.Say("quit");
    EXPECT_EQ(demo.Line(), "key 27");
    EXPECT_EQ(demo.Line(), "");
    EXPECT_EQ(demo.Wait(), 0);
}

}  // namespace

namespace {

// The file dialog on a display: it opens in its folder, takes a typed name
// into its name field, and Enter gives the name with the default
// extension in that folder.
TEST_F(X11, TheFileDialogTakesATypedName) {
    testsupport::TempDir folder;
    std::ofstream(folder / "lesson.wmv") << "x";
    std::filesystem::create_directory(folder / "sub");
    XSelectInput(display_, root_, SubstructureNotifyMask);
    Demo demo(DisplayName(), {"--open", folder.path().string()});
    // Mapped, so that the keys typed reach it.
    const auto mapped = [&] {
        const Window window = FindDemoWindow("打开");
        XWindowAttributes attributes;
        return window != 0 && XGetWindowAttributes(display_, window, &attributes) &&
                       attributes.map_state == IsViewable
                   ? window
                   : Window{0};
    };
    Window dialog = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((dialog = mapped()) == 0 && std::chrono::steady_clock::now() < deadline) {
        pollfd events{ConnectionNumber(display_), POLLIN, 0};
        poll(&events, 1, 100);
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
        }
    }
    ASSERT_NE(dialog, 0u);
    // The pointer over it, so that typing goes there whoever has the focus.
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display_, dialog, root_, 100, 100, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display_, -1, rootX, rootY, CurrentTime);
    for (const char c : std::string("lesson")) {
        const KeyCode key = XKeysymToKeycode(display_, static_cast<KeySym>(c));
        XTestFakeKeyEvent(display_, key, True, CurrentTime);
        XTestFakeKeyEvent(display_, key, False, CurrentTime);
    }
    const KeyCode enter = XKeysymToKeycode(display_, XK_Return);
    XTestFakeKeyEvent(display_, enter, True, CurrentTime);
    XTestFakeKeyEvent(display_, enter, False, CurrentTime);
    XFlush(display_);
    EXPECT_EQ(demo.Line(), "file " + (folder / "lesson.wmv").string());
    EXPECT_EQ(demo.Wait(), 0);
}

}  // namespace
