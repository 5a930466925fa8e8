#include "platform/forms/tembedded_wb.h"

#include <utility>

#include "platform/forms/tapplication.h"
#include "platform/web/browser_backend.h"

namespace platform::forms {

TEmbeddedWB::TEmbeddedWB(TComponent* owner) : TWinControl(owner) {}

// The browser goes before the peer that holds its view (TControl frees the
// peer, without this class's DestroyPeer).
TEmbeddedWB::~TEmbeddedWB() { browser_.reset(); }

const ClassInfo& TEmbeddedWB::StaticClassInfo() {
    static const ClassInfo info("TEmbeddedWB", &TWinControl::StaticClassInfo(), {});
    return info;
}

void TEmbeddedWB::Navigate(const std::string& target) {
    if (browser_) {
        browser_->Navigate(target);
    } else {
        pendingTarget_ = target;
    }
}

void TEmbeddedWB::CreatePeer(const FormPeerEvents& events) {
    TWinControl::CreatePeer(events);
    if (Peer() == nullptr || browser_) return;
    browser_ = web::CurrentBrowserBackend().CreateBrowser(Peer()->NativeHandle(), *this);
    if (!pendingTarget_.empty()) browser_->Navigate(std::exchange(pendingTarget_, std::string()));
}

void TEmbeddedWB::DestroyPeer() {
    browser_.reset();
    TWinControl::DestroyPeer();
}

void TEmbeddedWB::NavigateComplete(const std::string& url) {
    if (OnNavigateComplete2) Application().Guard([&] { OnNavigateComplete2(*this, url); });
}

bool TEmbeddedWB::ShowMessage(const web::MessageRequest& request) {
    com::HRESULT handled = com::S_FALSE;
    int32_t result = 0;
    if (OnShowMessage) Application().Guard([&] { handled = OnShowMessage(*this, request, result); });
    return handled == com::S_OK;
}

}  // namespace platform::forms
