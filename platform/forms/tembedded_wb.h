#pragma once
// TEmbeddedWB: the embedded web browser of a form. It holds one browser of
// the web stand-in (platform/web), made in its slot when the control gets
// its peer (the form is first shown) and freed with the control; a
// navigation asked for before then starts once the browser is there.
//
// Events, run guarded on the loop (TApplication::Guard):
//   - OnNavigateComplete2: the main frame finished a navigation, with the
//     page's URL;
//   - OnShowMessage: the page asks for a message box (text, caption, type);
//     S_OK tells the browser that the host has handled it, so the browser
//     shows nothing. Without a handler, or with any other result, the
//     browser deals with the request itself.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/com/hresult.h"
#include "platform/forms/twin_control.h"
#include "platform/web/browser.h"

namespace platform::forms {

class TEmbeddedWB : public TWinControl, private web::BrowserHost {
public:
    explicit TEmbeddedWB(TComponent* owner);
    ~TEmbeddedWB() override;

    static const ClassInfo& StaticClassInfo();
    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }

    // Starts a navigation to an absolute path or a URL.
    void Navigate(const std::string& target);

    using NavigateComplete2Event = std::function<void(Persistent& sender, const std::string& url)>;
    // `result` is the answer a shown box would have given; hosts that
    // handle a request may leave it alone.
    using ShowMessageEvent =
        std::function<com::HRESULT(Persistent& sender, const web::MessageRequest& request, int32_t& result)>;
    NavigateComplete2Event OnNavigateComplete2;
    ShowMessageEvent OnShowMessage;

    // The browser, null until the control has its peer.
    web::Browser* Browser() const { return browser_.get(); }

protected:
    PeerKind Kind() const override { return PeerKind::Browser; }
    void CreatePeer(const FormPeerEvents& events = {}) override;
    void DestroyPeer() override;

private:
    void NavigateComplete(const std::string& url) override;
    bool ShowMessage(const web::MessageRequest& request) override;

    std::unique_ptr<web::Browser> browser_;
    std::string pendingTarget_;
};

}  // namespace platform::forms
