/*
 * Sets up the WebKit browser back end. StartWebBackend installs it only when the current forms
 * back end is the GTK one and KVD_WEB is not "null". The installed back end owns one sandboxed
 * WebKitWebContext, which every browser it creates shares along with the same hostable classes.
 */
#include "platform/web/webkit_browser_backend.h"

#include <webkit2/webkit2.h>

#include <cstdlib>
#include <cstring>

#include "platform/base/debug_output.h"
#include "platform/forms/gtk_forms_backend.h"
#include "platform/web/webkit_browser.h"

namespace platform::web {

bool StartWebBackend(std::vector<com::CLSID> hostable) {
    // With any other forms back end, nothing is installed and the caller gets false.
    if (dynamic_cast<forms::GtkFormsBackend*>(&forms::CurrentFormsBackend()) == nullptr) return false;
    if (const char* web = std::getenv("KVD_WEB"); web != nullptr && std::strcmp(web, "null") == 0) {
        DebugOutput("web: KVD_WEB=null, the null browser");
        return false;
    }
    InstallBrowserBackend(std::make_unique<WebKitBrowserBackend>(std::move(hostable)));
    return true;
}

WebKitBrowserBackend::WebKitBrowserBackend(std::vector<com::CLSID> hostable) : hostable_(std::move(hostable)) {
    context_ = webkit_web_context_new();
    // Must be set before the first web process starts; pages still read
    // their own folders, the network process loading file:// for them.
    webkit_web_context_set_sandbox_enabled(context_, TRUE);
}

// Releases the back end's reference to the shared context.
WebKitBrowserBackend::~WebKitBrowserBackend() { g_object_unref(context_); }

std::unique_ptr<Browser> WebKitBrowserBackend::CreateBrowser(void* nativeSlot, BrowserHost& host) {
    // Each browser gets its own copy of the hostable class list.
    return std::make_unique<WebKitBrowser>(context_, static_cast<GtkWidget*>(nativeSlot), host, hostable_);
}

}  // namespace platform::web
