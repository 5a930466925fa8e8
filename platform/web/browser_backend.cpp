#include "platform/web/browser_backend.h"

#include "platform/web/null_browser.h"

namespace platform::web {
namespace {

std::unique_ptr<BrowserBackend>& Installed() {
    // Never destroyed: browsers freed by static objects at exit still need
    // their back end.
    static auto* backend = new std::unique_ptr<BrowserBackend>();
    return *backend;
}

}  // namespace

BrowserBackend& CurrentBrowserBackend() {
    std::unique_ptr<BrowserBackend>& backend = Installed();
    if (!backend) backend = std::make_unique<NullBrowserBackend>();
    return *backend;
}

void InstallBrowserBackend(std::unique_ptr<BrowserBackend> backend) { Installed() = std::move(backend); }

}  // namespace platform::web
