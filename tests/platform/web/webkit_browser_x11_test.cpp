// The embedded browser on WebKitGTK, in a GTK form on an Xvfb of this
// test's own (GTK and WebKit start once per process, so this binary is its
// own): pages load from their folder and its subfolders with the web
// process in its sandbox; only the main frame reports navigations; a
// script's boxes become requests that, handled, show nothing and answer
// false and null; window.open opens nothing; a page's close reaches the
// host also after the page has navigated; a before-unload question never
// holds up the host's navigation.
// gtest and the test support first: Xlib defines macros (None, Bool) that
// their headers would trip on.
#include <gtest/gtest.h>

#include "tests/support/private_x_server.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/debug_output.h"
#include "platform/forms/gtk_forms_backend.h"
#include "platform/forms/tapplication.h"
#include "platform/forms/tembedded_wb.h"
#include "platform/forms/tform.h"
#include "platform/web/webkit_browser_backend.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace platform::forms;
using platform::web::MessageRequest;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr gint64 kGuardUs = 20 * G_USEC_PER_SEC;

class WebSession {
public:
    static WebSession& Get() {
        static WebSession session;
        return session;
    }
    bool Started() const { return started_; }
    const std::string& DisplayName() const { return server_.DisplayName(); }

private:
    WebSession() : server_(kScreenWidth, kScreenHeight) {
        setenv("DISPLAY", server_.DisplayName().c_str(), 1);
        unsetenv("KVD_UI");
        unsetenv("KVD_WEB");
        started_ = StartFormsBackend() && platform::web::StartWebBackend();
    }
    testsupport::PrivateXServer server_;
    bool started_ = false;
};

class WebKitBrowserTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WebSession::Get().Started()) << "GTK and WebKit did not start on the private server";
        form_ = Create<TForm>(nullptr);
        form_->SetBorderStyle(TFormBorderStyle::bsNone);
        form_->SetBounds(0, 0, 800, 600);
        wb_ = &CreateOwned<TEmbeddedWB>(*form_);
        wb_->SetParent(form_.get());
        wb_->SetAlign(TAlign::alClient);
        wb_->OnNavigateComplete2 = [this](Persistent&, const std::string& url) { navigations_.push_back(url); };
        wb_->OnShowMessage = [this](Persistent&, const MessageRequest& request, int32_t&) {
            requests_.push_back(std::to_string(request.type) + " " + request.text);
            return platform::com::S_OK;
        };
        form_->Show();
    }
    void TearDown() override { form_.reset(); }

    std::string Page(const std::string& name, const std::string& html) {
        const fs::path path = temp_ / name;
        fs::create_directories(path.parent_path());
        testsupport::WriteFileBytes(path, html);
        return path.string();
    }
    static std::string Uri(const std::string& path) { return "file://" + path; }

    // Runs the loop until `done` holds; false when it does not within the
    // guard time.
    static bool RunUntil(const std::function<bool()>& done) {
        // A heartbeat, so that the blocking iterations look at the guard.
        const guint heartbeat = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
        const gint64 deadline = g_get_monotonic_time() + kGuardUs;
        while (!done() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
        g_source_remove(heartbeat);
        return done();
    }
    bool Requested(const std::string& request) {
        return std::find(requests_.begin(), requests_.end(), request) != requests_.end();
    }
    static Rgb PixelAt(int x, int y) {
        GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1);
        if (pixbuf == nullptr) return Rgb{};
        const guchar* p = gdk_pixbuf_get_pixels(pixbuf);
        const Rgb pixel{p[0], p[1], p[2]};
        g_object_unref(pixbuf);
        return pixel;
    }
    // A click of the first button where the test's X client puts it.
    static void Click(int x, int y) {
        Display* display = XOpenDisplay(WebSession::Get().DisplayName().c_str());
        ASSERT_NE(display, nullptr);
        XTestFakeMotionEvent(display, -1, x, y, 0);
        XTestFakeButtonEvent(display, 1, True, 0);
        XTestFakeButtonEvent(display, 1, False, 0);
        XCloseDisplay(display);
    }

    testsupport::TempDir temp_;
    ObjectPtr<TForm> form_;
    TEmbeddedWB* wb_ = nullptr;
    std::vector<std::string> navigations_;
    std::vector<std::string> requests_;
};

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
    ASSERT_TRUE(RunUntil([&] { return !navigations_.empty(); }));
    EXPECT_EQ(navigations_, std::vector<std::string>{Uri(index)}) << "frames do not report";
    EXPECT_EQ(requests_, (std::vector<std::string>{"48 colour rgb(30, 160, 90)", "33 continue?", "33 name?",
                                                   "48 answers false true true"}));
    // Painted: the block where the page puts it.
    EXPECT_TRUE(RunUntil([] { return PixelAt(200, 140) == Rgb{30, 160, 90}; })) << "the block is not shown";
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
    ASSERT_TRUE(RunUntil([&] { return navigations_.size() == 2 && requests_.size() >= 3; }));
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
    ASSERT_TRUE(RunUntil([&] { return navigations_.size() == 1; }));
    // A page the user has touched may ask before it unloads. The view
    // takes input once the page is painted.
    ASSERT_TRUE(RunUntil([] { return PixelAt(150, 100) == Rgb{200, 40, 40}; }));
    Click(150, 100);
    ASSERT_TRUE(RunUntil([&] { return Requested("48 touched"); }));
    requests_.clear();
    platform::DebugCapture debug;
    wb_->Navigate("about:blank");
    ASSERT_TRUE(RunUntil([&] { return navigations_.size() == 2; }));
    EXPECT_EQ(navigations_.back(), "about:blank");
    EXPECT_TRUE(requests_.empty());
    EXPECT_TRUE(debug.Contains("web: before-unload confirmed"));
}

TEST(WebKitBackendChoice, KvdWebNullKeepsTheNullBrowser) {
    setenv("KVD_WEB", "null", 1);
    EXPECT_FALSE(platform::web::StartWebBackend());
    unsetenv("KVD_WEB");
}

}  // namespace
