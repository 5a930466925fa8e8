#pragma once
// What the launcher's GTK tests share: one private 1024 x 768 Xvfb without
// a window manager and GTK on it per process (GTK starts once), the screen
// read back and kept as a PNG with the test output, the GLib loop run until
// a condition holds, the window that holds the keyboard found by its title,
// and, for tests of the launcher as a program, unique program names and
// its debug output read line by line.
// gtest and the test support first: Xlib defines macros (None, Bool) that
// their headers would trip on.
#include <gtest/gtest.h>

#include "tests/support/private_x_server.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gtk/gtk.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "launcher/tprogress_form.h"
#include "platform/base/message_box_flags.h"
#include "platform/forms/gtk_forms_backend.h"
#include "platform/forms/tapplication.h"
#include "platform/forms/tform.h"
#include "platform/forms/ttimer.h"
#include "qnutils/qn_lang_utils.h"
#include "qnutils/tqn_application.h"
#include "qnutils/tqn_vclfn.h"
#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/glib_loop.h"
#include "tests/support/named_helper.h"
#include "tests/support/spawned_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_builder.h"


namespace launchertest {

namespace fs = std::filesystem;
using namespace platform::forms;

inline constexpr int kScreenWidth = 1024;
inline constexpr int kScreenHeight = 768;

class GtkSession {
public:
    static GtkSession& Get() {
        static GtkSession session;
        return session;
    }
    bool Started() const { return started_; }
    const std::string& DisplayName() const { return server_.DisplayName(); }

private:
    GtkSession() : server_(kScreenWidth, kScreenHeight) {
        setenv("DISPLAY", server_.DisplayName().c_str(), 1);
        unsetenv("KVD_UI");
        started_ = StartFormsBackend();
    }
    testsupport::PrivateXServer server_;
    bool started_ = false;
};

// The whole screen as the X server holds it, kept as a PNG with the test
// output.
class Screenshot {
public:
    // Kept as `name`.png; not kept without a name.
    explicit Screenshot(const std::string& name = std::string()) {
        pixbuf_ = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), 0, 0, kScreenWidth, kScreenHeight);
        if (name.empty()) return;
        const char* output = std::getenv("KVD_TEST_OUTPUT");
        const fs::path folder = fs::path(output != nullptr ? output : ".") / "launcher_x11";
        fs::create_directories(folder);
        path_ = folder / (name + ".png");
        if (pixbuf_ != nullptr) gdk_pixbuf_save(pixbuf_, path_.c_str(), "png", nullptr, nullptr);
    }
    ~Screenshot() {
        if (pixbuf_ != nullptr) g_object_unref(pixbuf_);
    }
    bool Valid() const { return pixbuf_ != nullptr; }
    const fs::path& Path() const { return path_; }

    Rgb At(int x, int y) const {
        const guchar* p = gdk_pixbuf_get_pixels(pixbuf_) + y * gdk_pixbuf_get_rowstride(pixbuf_) +
                          x * gdk_pixbuf_get_n_channels(pixbuf_);
        return Rgb{p[0], p[1], p[2]};
    }
    // The smallest rectangle holding every pixel that is not black (the
    // empty root window is).
    TRect Drawn() const {
        TRect r{kScreenWidth, kScreenHeight, 0, 0};
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                if (At(x, y) == Rgb{}) continue;
                r = TRect{std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x + 1), std::max(r.Bottom, y + 1)};
            }
        }
        return r;
    }
    // The share of pixels in row y from x over width that are near `color`.
    double Share(int x, int y, int width, Rgb color) const {
        int near = 0;
        for (int i = 0; i < width; ++i) {
            const Rgb c = At(x + i, y);
            if (std::abs(c.red - color.red) + std::abs(c.green - color.green) + std::abs(c.blue - color.blue) < 60) {
                ++near;
            }
        }
        return static_cast<double>(near) / width;
    }
    int DarkPixels(const TRect& r) const {
        int dark = 0;
        for (int y = r.Top; y < r.Bottom; ++y) {
            for (int x = r.Left; x < r.Right; ++x) {
                const Rgb c = At(x, y);
                if (c.red + c.green + c.blue < 300) ++dark;
            }
        }
        return dark;
    }

private:
    GdkPixbuf* pixbuf_ = nullptr;
    fs::path path_;
};

class LauncherX11 : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(GtkSession::Get().Started()) << "GTK did not start on the private server"; }
};

// A window's title as the desktop reads it (_NET_WM_NAME, UTF-8).
std::string WindowTitle(Display* display, Window window);
// The X window that holds the keyboard, or its nearest ancestor, titled
// `title`; 0 when the focus is elsewhere.
Window FocusedWindowTitled(Display* display, const std::string& title);
// Waits until the window titled `title` holds the keyboard and presses
// Enter there (a box's default button); false when it never does.
bool PressEnterIn(Display* display, const std::string& title);
// A click of the first button at (x, y) of the screen.
void Click(Display* display, int x, int y);
// The top-level windows the X server shows.
std::vector<Window> ViewableTopLevels(Display* display);
// Gives the keyboard to `window`, as a window manager would, and presses
// Escape there.
void PressEscapeIn(Display* display, Window window);
using testsupport::RunGlibUntil;

class LauncherProgramX11 : public LauncherX11 {
protected:
    static std::string UniqueName(const std::string& stem) {
        std::random_device seed;
        return stem + std::to_string(seed()) + "_" + std::to_string(getpid());
    }
    // Starts the launcher `argv` on the display with its debug output to
    // errors_, the environment changed by `environment` as well.
    std::unique_ptr<testsupport::SpawnedProcess> StartLauncher(std::vector<std::string> argv,
                                                               testsupport::EnvironmentChanges environment) {
        testsupport::SpawnOptions options;
        options.argv = std::move(argv);
        options.environment = std::move(environment);
        options.environment.insert(options.environment.end(), {{"KVD_IPC_DIR", (temp_ / "ipc").string()},
                                                               {"KVD_DEBUG_OUTPUT", "1"},
                                                               {"KVD_UI", std::nullopt},
                                                               {"KVD_WEB", std::nullopt}});
        options.descriptors = {{errors_.write.Get(), 2}};
        auto launcher = std::make_unique<testsupport::SpawnedProcess>(options);
        errors_.write.Close();
        return launcher;
    }
    // The launcher's next debug line; none at its end or when none comes
    // for 20 s. Read in blocks: a page may make it write thousands.
    std::optional<std::string> NextLine();
    // The next debug line of the launcher that begins with `prefix`.
    std::optional<std::string> LineStarting(const std::string& prefix) {
        while (const auto line = NextLine()) {
            if (line->rfind(prefix, 0) == 0) return line;
        }
        return std::nullopt;
    }
    // The next debug line of the launcher holding `text`.
    std::optional<std::string> LineWith(const std::string& text) {
        while (const auto line = NextLine()) {
            if (line->find(text) != std::string::npos) return line;
        }
        return std::nullopt;
    }
    // A package of the built launcher holding `entries`, as temp_/app/`name`.
    fs::path MakePackage(const std::string& name, const std::vector<testsupport::ZipEntrySpec>& entries) {
        const fs::path package = temp_ / "app" / name;
        fs::create_directories(package.parent_path());
        const std::string image = testsupport::ReadFileBytes(testsupport::BinFolder() / "brannock");
        testsupport::WriteFileBytes(package, testsupport::PackageBytes(image, testsupport::ZipBytes(entries)));
        fs::permissions(package, fs::perms::owner_all);
        return package;
    }
    // The extraction folder the launcher reports with its start page.
    std::optional<fs::path> ExtractionFolder() {
        const std::string prefix = "brannock: start page ";
        const auto line = LineStarting(prefix);
        if (!line) return std::nullopt;
        return fs::path(line->substr(prefix.size())).parent_path();
    }

    testsupport::TempDir temp_;
    testsupport::Pipe errors_ = testsupport::MakePipe();
    std::string unread_;  // read from errors_, not yet a line
};


}  // namespace launchertest
