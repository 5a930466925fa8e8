#pragma once
// What the WebKitGTK tests share: one private Xvfb, GTK and the WebKit back
// end per process (GTK starts once), with the player control registered in
// a temporary registry of the session and hostable by pages; a borderless
// GTK form at (0, 0) filled by the embedded browser, which records the
// navigations and message requests it reports; pages written into a
// temporary folder; the GLib loop run until a condition holds; pixels read
// from the root window and clicks given through XTest.
// gtest and the test support first: Xlib defines macros (None, Bool) that
// their headers would trip on.
#include <gtest/gtest.h>

#include "tests/support/private_x_server.h"

#include <functional>
#include <string>
#include <vector>

#include "platform/com/guid.h"
#include "platform/forms/colors.h"
#include "platform/forms/tembedded_wb.h"
#include "platform/forms/tform.h"
#include "tests/support/glib_loop.h"
#include "tests/support/temp_dir.h"

namespace webtest {

using testsupport::RunGlibUntil;

inline constexpr int kScreenWidth = 1024;
inline constexpr int kScreenHeight = 768;
// {BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}
inline constexpr platform::com::CLSID kPlayer{
    0xBF478CE6, 0x5492, 0x4BD1, {0x8D, 0xC7, 0xC4, 0xE5, 0xB5, 0x6A, 0xA3, 0x9C}};

class WebSession {
public:
    static WebSession& Get();
    bool Started() const { return started_; }
    const std::string& DisplayName() const { return server_.DisplayName(); }

private:
    WebSession();
    testsupport::PrivateXServer server_;
    testsupport::TempDir registry_;
    bool started_ = false;
};

class WebKitBrowserTest : public testing::Test {
public:
    static platform::forms::Rgb PixelAt(int x, int y);

protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `html` as `name` under the test's folder; its path.
    std::string Page(const std::string& name, const std::string& html);
    static std::string Uri(const std::string& path) { return "file://" + path; }

    bool Requested(const std::string& request) const;
    // The root window as a PNG named `name` with the test output; its path.
    static std::string Screenshot(const std::string& name);
    // A click of the first button where the test's X client puts it.
    static void Click(int x, int y);

    testsupport::TempDir temp_;
    platform::forms::ObjectPtr<platform::forms::TForm> form_;
    platform::forms::TEmbeddedWB* wb_ = nullptr;
    std::vector<std::string> navigations_;
    std::vector<std::string> requests_;
};

}  // namespace webtest
