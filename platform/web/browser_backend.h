#pragma once
// BrowserBackend: makes the browsers of the process. The null back end
// (null_browser.h) is in place unless a program installs another one
// before its first browser is made (webkit_browser_backend.h). Main thread
// only.

#include <memory>

#include "platform/web/browser.h"

namespace platform::web {

class BrowserBackend {
public:
    virtual ~BrowserBackend() = default;
    // A browser filling `nativeSlot`, the forms back end's object for the
    // slot (ControlPeer::NativeHandle: a GtkBox on GTK, null headless).
    virtual std::unique_ptr<Browser> CreateBrowser(void* nativeSlot, BrowserHost& host) = 0;
};

// The installed back end; the null one unless another was installed.
BrowserBackend& CurrentBrowserBackend();
// Replaces the back end (null: back to a fresh null one). Only while no
// browser exists.
void InstallBrowserBackend(std::unique_ptr<BrowserBackend> backend);

}  // namespace platform::web
