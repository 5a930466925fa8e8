// The embedded browser on WebKitGTK, in a GTK form on an Xvfb of this
// test's own (GTK and WebKit start once per process, so this binary is its
// own): pages load from their folder and its subfolders with the web
// process in its sandbox; only the main frame reports navigations; a
// script's boxes become requests that, handled, show nothing and answer
// false and null; window.open opens nothing; a page's close reaches the
// host also after the page has navigated; a before-unload question never
// holds up the host's navigation.
#include "tests/platform/web/webkit_fixture.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "platform/base/debug_output.h"
#include "platform/web/webkit_browser_backend.h"

namespace webtest {
namespace {

using platform::forms::Rgb;

TEST_F(WebKitBrowserTest, APageLoadsFromItsSubfoldersAndItsScriptBoxesBecomeHandledRequests) {
    const std::string index = Page("course/index.htm",
                                   "<html><head><link rel='stylesheet' href='sub/style.css'>"
                                   "<script src='sub/script.js'></script></head>"
                                   "<body style='margin:0;background:#fff'>"
                                   "<div id='block' style='position:absolute;left:100px;top:80px;"
                                   "width:200px;height:120px'></div>"
                                   "<iframe src='about:blank'></iframe><iframe src='sub/frame.htm'></iframe>"
                                   "</body></html>");
    Page("course/sub/style.css", "#block { background: rgb(30, 160, 90); }");
    Page("course/sub/frame.htm", "<html><body>frame</body></html>");
    Page("course/sub/script.js",
         "window.onload = function () {"
         "  alert('colour ' + getComputedStyle(document.getElementById('block')).backgroundColor);"
         "  var confirmed = confirm('continue?');"
         "  var answer = prompt('name?', 'x');"
         "  var opened = window.open('sub/frame.htm');"
         "  alert('answers ' + confirmed + ' ' + (answer === null) + ' ' + (opened === null));"
         "};");
    wb_->Navigate(index);
    ASSERT_TRUE(RunGlibUntil([&] { return !navigations_.empty(); }));
    EXPECT_EQ(navigations_, std::vector<std::string>{Uri(index)}) << "frames do not report";
    EXPECT_EQ(requests_, (std::vector<std::string>{"48 colour rgb(30, 160, 90)", "33 continue?", "33 name?",
                                                   "48 answers false true true"}));
    // Painted: the block where the page puts it.
    EXPECT_TRUE(RunGlibUntil([] { return PixelAt(200, 140) == Rgb{30, 160, 90}; })) << "the block is not shown";
}

TEST_F(WebKitBrowserTest, APagesCloseReachesTheHostAlsoAfterThePageHasNavigated) {
    const std::string prompt = "36 " + std::string(platform::web::kCloseWindowPrompt);
    const std::string first = Page("first.htm",
                                   "<html><body><script>window.onload = function () { window.close(); "
                                   "location.href = 'second.htm'; };</script></body></html>");
    Page("second.htm",
         "<html><body><iframe src='frame.htm'></iframe>"
         "<script>window.onload = function () { window.close(); };</script></body></html>");
    Page("frame.htm", "<html><body><script>window.close(); top.close();</script></body></html>");
    wb_->Navigate(first);
    ASSERT_TRUE(RunGlibUntil([&] { return navigations_.size() == 2 && requests_.size() >= 3; }));
    EXPECT_EQ(navigations_.back(), Uri((temp_ / "second.htm").string()));
    // first.htm's, the frame's call on the top window, second.htm's; the
    // frame's own close is not the window's.
    EXPECT_EQ(requests_, (std::vector<std::string>{prompt, prompt, prompt}));
}

TEST_F(WebKitBrowserTest, ABeforeUnloadQuestionIsConfirmedWithoutAskingTheHost) {
    const std::string page = Page("stay.htm",
                                  "<html><body style='margin:0'><div style='width:300px;height:200px;"
                                  "background:rgb(200,40,40)' onclick='alert(\"touched\")'></div>"
                                  "<script>window.onbeforeunload = function (e) { e.preventDefault();"
                                  " e.returnValue = 'stay'; return 'stay'; };</script></body></html>");
    wb_->Navigate(page);
    ASSERT_TRUE(RunGlibUntil([&] { return navigations_.size() == 1; }));
    // A page the user has touched may ask before it unloads. The view
    // takes input once the page is painted.
    ASSERT_TRUE(RunGlibUntil([] { return PixelAt(150, 100) == Rgb{200, 40, 40}; }));
    Click(150, 100);
    ASSERT_TRUE(RunGlibUntil([&] { return Requested("48 touched"); }));
    requests_.clear();
    platform::DebugCapture debug;
    wb_->Navigate("about:blank");
    ASSERT_TRUE(RunGlibUntil([&] { return navigations_.size() == 2; }));
    EXPECT_EQ(navigations_.back(), "about:blank");
    EXPECT_TRUE(requests_.empty());
    EXPECT_TRUE(debug.Contains("web: before-unload confirmed"));
}

// EnableThemes: with it, what a page leaves to the browser (its canvas,
// its controls) follows the desktop's theme, here a dark one; without it,
// WebKit's own light look stays.
TEST_F(WebKitBrowserTest, EnableThemesLetsPagesFollowTheDesktopsTheme) {
    GtkSettings* desktop = gtk_settings_get_default();
    g_object_set(desktop, "gtk-application-prefer-dark-theme", TRUE, nullptr);
    const std::string page = Page("plain.htm", "<html><body>plain</body></html>");
    const auto canvas = [] { return PixelAt(400, 300); };
    wb_->Navigate(page);
    ASSERT_TRUE(RunGlibUntil([&] { return navigations_.size() == 1; }));
    EXPECT_TRUE(RunGlibUntil([&] { return canvas() == Rgb{255, 255, 255}; })) << Screenshot("themes_off");

    wb_->SetUserInterfaceOptions(platform::forms::EnableThemes);
    wb_->Navigate(page);
    ASSERT_TRUE(RunGlibUntil([&] { return navigations_.size() == 2; }));
    EXPECT_TRUE(RunGlibUntil([&] { return canvas().red < 80 && canvas().green < 80 && canvas().blue < 80; }))
        << Screenshot("themes_on");
    g_object_set(desktop, "gtk-application-prefer-dark-theme", FALSE, nullptr);
}

TEST(WebKitBackendChoice, KvdWebNullKeepsTheNullBrowser) {
    setenv("KVD_WEB", "null", 1);
    EXPECT_FALSE(platform::web::StartWebBackend());
    unsetenv("KVD_WEB");
}

}  // namespace
}  // namespace webtest
