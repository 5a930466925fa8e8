#pragma once
// TEmbeddedWB: the embedded web browser of a form. It holds one browser of
// the web stand-in (platform/web), made in its slot when the control gets
// its peer (the form is first shown) and freed with the control; a
// navigation asked for before then starts once the browser is there.
//
// Options, published like the original component's and handed to the
// browser whenever it is made or they change (web::BrowserOptions): Silent
// (the browser shows no boxes of its own), UserInterfaceOptions (the set
// of EnablesFormsAutoComplete and EnableThemes) and ReplaceCaption (the
// browser's boxes get the host's caption). All off at construction.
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
#include "platform/forms/enum_info.h"
#include "platform/forms/twin_control.h"
#include "platform/web/browser.h"

namespace platform::forms {

// Bits of TEmbeddedWB::UserInterfaceOptions.
enum TUserInterfaceOption : uint32_t { EnablesFormsAutoComplete = 1, EnableThemes = 2 };
extern const EnumInfo kUserInterfaceOptionNames;

class TEmbeddedWB : public TWinControl, private web::BrowserHost {
public:
    explicit TEmbeddedWB(TComponent* owner);
    ~TEmbeddedWB() override;

    static const ClassInfo& StaticClassInfo();
    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }

    // Starts a navigation to an absolute path or a URL.
    void Navigate(const std::string& target);

    bool Silent() const { return options_.silent; }
    void SetSilent(bool silent);
    uint32_t UserInterfaceOptions() const;
    void SetUserInterfaceOptions(uint32_t options);
    bool ReplaceCaption() const { return options_.replaceCaption; }
    void SetReplaceCaption(bool replace);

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

    void SetOptions(const web::BrowserOptions& options);

    std::unique_ptr<web::Browser> browser_;
    std::string pendingTarget_;
    web::BrowserOptions options_;
};

}  // namespace platform::forms
