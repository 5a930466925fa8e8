/*
 * Starts one private X server, GTK and WebKit per process and gives each test a form filled by the
 * embedded browser. WebSession::Get builds a single static session on first use: DISPLAY points at
 * the server, a temporary registry holds the player class, and both back ends start, with Started
 * recording whether every step succeeded. SetUp asserts that, then builds a borderless 800 x 600
 * form at the origin whose browser appends each navigation and message request to the test's
 * lists; helpers write pages, read and save root-window pixels and click through XTest.
 */
#include "tests/platform/web/webkit_fixture.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/com/class_registry.h"
#include "platform/com/registry.h"
#include "platform/forms/gtk_forms_backend.h"
#include "platform/web/webkit_browser_backend.h"
#include "tests/support/file_bytes.h"

namespace webtest {

namespace fs = std::filesystem;
using namespace platform::forms;

WebSession& WebSession::Get() {
    static WebSession session;
    return session;
}

WebSession::WebSession() : server_(kScreenWidth, kScreenHeight) {
    setenv("DISPLAY", server_.DisplayName().c_str(), 1);
    // Cleared so an outside setting cannot pick another back end; a KVD_WEB of null keeps the null
    // browser, as the backend-choice test shows.
    unsetenv("KVD_UI");
    unsetenv("KVD_WEB");
    // The browser learns what is hostable at its first navigation.
    setenv(platform::com::kRegistryVariable, registry_.path().c_str(), 1);
    // The && chain stops at the first failure, so a failed registration starts neither back end
    // and started_ stays false.
    started_ = platform::com::RegisterInprocServer(kPlayer, KVD_PELLORIN_MODULE) == platform::com::S_OK &&
               StartFormsBackend() && platform::web::StartWebBackend({kPlayer});
}

void WebKitBrowserTest::SetUp() {
    ASSERT_TRUE(WebSession::Get().Started()) << "GTK and WebKit did not start on the private server";
    form_ = Create<TForm>(nullptr);
    form_->SetBorderStyle(TFormBorderStyle::bsNone);
    form_->SetBounds(0, 0, 800, 600);
    wb_ = &CreateOwned<TEmbeddedWB>(*form_);
    wb_->SetParent(form_.get());
    wb_->SetAlign(TAlign::alClient);
    // A request is kept as its type number, a space and its text, so alert("touched") becomes "48
    // touched"; answering S_OK marks it handled.
    wb_->OnNavigateComplete2 = [this](Persistent&, const std::string& url) { navigations_.push_back(url); };
    wb_->OnShowMessage = [this](Persistent&, const platform::web::MessageRequest& request, int32_t&) {
        requests_.push_back(std::to_string(request.type) + " " + request.text);
        return platform::com::S_OK;
    };
    form_->Show();
}

void WebKitBrowserTest::TearDown() { form_.reset(); }

std::string WebKitBrowserTest::Page(const std::string& name, const std::string& html) {
    const fs::path path = temp_ / name;
    fs::create_directories(path.parent_path());
    testsupport::WriteFileBytes(path, html);
    return path.string();
}

bool WebKitBrowserTest::Requested(const std::string& request) const {
    return std::find(requests_.begin(), requests_.end(), request) != requests_.end();
}

// A 1 x 1 grab whose first three bytes are read as red, green and blue; a failed grab gives a
// default Rgb.
Rgb WebKitBrowserTest::PixelAt(int x, int y) {
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1);
    if (pixbuf == nullptr) return Rgb{};
    const guchar* p = gdk_pixbuf_get_pixels(pixbuf);
    const Rgb pixel{p[0], p[1], p[2]};
    g_object_unref(pixbuf);
    return pixel;
}

std::string WebKitBrowserTest::Screenshot(const std::string& name) {
    const char* output = std::getenv("KVD_TEST_OUTPUT");
    const fs::path folder = fs::path(output != nullptr ? output : ".") / "platform_web_x11";
    fs::create_directories(folder);
    const fs::path path = folder / (name + ".png");
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), 0, 0, kScreenWidth, kScreenHeight);
    if (pixbuf == nullptr) return std::string();
    gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr);
    g_object_unref(pixbuf);
    return path.string();
}

// Each click opens its own connection; XCloseDisplay flushes the queued motion, press and release
// to the server.
void WebKitBrowserTest::Click(int x, int y) {
    Display* display = XOpenDisplay(WebSession::Get().DisplayName().c_str());
    ASSERT_NE(display, nullptr);
    XTestFakeMotionEvent(display, -1, x, y, 0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XTestFakeButtonEvent(display, 1, False, 0);
    XCloseDisplay(display);
}

}  // namespace webtest
