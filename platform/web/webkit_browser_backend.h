#pragma once
// The WebKitGTK 4.1 back end of the web stand-in: every browser is a
// WebKitBrowser (webkit_browser.h) in one web context of the process,
// whose web processes run in WebKit's sandbox. It needs the forms
// stand-in's GTK back end, whose browser slots are GtkBoxes.

#include <memory>
#include <vector>

#include "platform/com/guid.h"
#include "platform/web/browser_backend.h"

typedef struct _WebKitWebContext WebKitWebContext;

namespace platform::web {

// Installs the WebKitGTK back end when the forms stand-in runs on GTK
// (StartFormsBackend found a display) and KVD_WEB is not "null". True when
// installed. On the main thread, before the first browser is made. Pages
// of its browsers host controls of the `hostable` classes (webkit_browser.h).
bool StartWebBackend(std::vector<com::CLSID> hostable = {});

class WebKitBrowserBackend : public BrowserBackend {
public:
    // GTK must have been started.
    explicit WebKitBrowserBackend(std::vector<com::CLSID> hostable = {});
    ~WebKitBrowserBackend() override;
    WebKitBrowserBackend(const WebKitBrowserBackend&) = delete;
    WebKitBrowserBackend& operator=(const WebKitBrowserBackend&) = delete;

    std::unique_ptr<Browser> CreateBrowser(void* nativeSlot, BrowserHost& host) override;

private:
    WebKitWebContext* context_ = nullptr;
    const std::vector<com::CLSID> hostable_;
};

}  // namespace platform::web
