/*
 * Ties a windowed control to a browser from the web back end: the browser is made in CreatePeer
 * once the control's peer exists, then given the stored options and any navigation asked for
 * earlier, and it is dropped before the peer in both DestroyPeer and the destructor. Option
 * setters copy the current options, change one field and pass through SetOptions, which forwards
 * only real changes. Browser callbacks reach the events through Application().Guard.
 */
#include "platform/forms/tembedded_wb.h"

#include <utility>

#include "platform/forms/property_builders.h"
#include "platform/forms/tapplication.h"
#include "platform/web/browser_backend.h"

namespace platform::forms {

TEmbeddedWB::TEmbeddedWB(TComponent* owner) : TWinControl(owner) {}

// The browser goes before the peer that holds its view (TControl frees the
// peer, without this class's DestroyPeer).
TEmbeddedWB::~TEmbeddedWB() { browser_.reset(); }

// Listed in the order of the TUserInterfaceOption bits.
const EnumInfo kUserInterfaceOptionNames{"TUserInterfaceOption", {"EnablesFormsAutoComplete", "EnableThemes"}};

const ClassInfo& TEmbeddedWB::StaticClassInfo() {
    static const ClassInfo info(
        "TEmbeddedWB", &TWinControl::StaticClassInfo(),
        {
            AccessorProperty<TEmbeddedWB>("ReplaceCaption", PropKind::Enumeration, &TEmbeddedWB::ReplaceCaption,
                                          &TEmbeddedWB::SetReplaceCaption, &kBooleanNames),
            AccessorProperty<TEmbeddedWB>("Silent", PropKind::Enumeration, &TEmbeddedWB::Silent,
                                          &TEmbeddedWB::SetSilent, &kBooleanNames),
            AccessorProperty<TEmbeddedWB>("UserInterfaceOptions", PropKind::Set, &TEmbeddedWB::UserInterfaceOptions,
                                          &TEmbeddedWB::SetUserInterfaceOptions, &kUserInterfaceOptionNames),
        });
    return info;
}

void TEmbeddedWB::SetSilent(bool silent) {
    web::BrowserOptions options = options_;
    options.silent = silent;
    SetOptions(options);
}

// Example: autocomplete on and themes off give 1; both on give 3.
uint32_t TEmbeddedWB::UserInterfaceOptions() const {
    uint32_t bits = 0;
    if (options_.formsAutoComplete) bits |= EnablesFormsAutoComplete;
    if (options_.themes) bits |= EnableThemes;
    return bits;
}

void TEmbeddedWB::SetUserInterfaceOptions(uint32_t bits) {
    web::BrowserOptions options = options_;
    options.formsAutoComplete = (bits & EnablesFormsAutoComplete) != 0;
    // Bits other than 1 and 2 are ignored, so 7 turns both options on.
    options.themes = (bits & EnableThemes) != 0;
    SetOptions(options);
}

void TEmbeddedWB::SetReplaceCaption(bool replace) {
    web::BrowserOptions options = options_;
    options.replaceCaption = replace;
    SetOptions(options);
}

void TEmbeddedWB::SetOptions(const web::BrowserOptions& options) {
    // Equal options return early, so the browser hears only of real changes.
    if (options == options_) return;
    options_ = options;
    // Before the browser exists the options are only stored; CreatePeer hands them over.
    if (browser_) browser_->ApplyOptions(options_);
}

void TEmbeddedWB::Navigate(const std::string& target) {
    if (browser_) {
        browser_->Navigate(target);
    } else {
        // Only the latest target is kept; an earlier one asked for before the browser exists is
        // replaced.
        pendingTarget_ = target;
    }
}

void TEmbeddedWB::CreatePeer(const FormPeerEvents& events) {
    TWinControl::CreatePeer(events);
    // Without a peer there is no native handle to build in; an existing browser is kept, so a
    // second call makes none.
    if (Peer() == nullptr || browser_) return;
    browser_ = web::CurrentBrowserBackend().CreateBrowser(Peer()->NativeHandle(), *this);
    browser_->ApplyOptions(options_);
    // exchange empties the pending target as it is sent, so it starts only once.
    if (!pendingTarget_.empty()) browser_->Navigate(std::exchange(pendingTarget_, std::string()));
}

void TEmbeddedWB::DestroyPeer() {
    // The browser goes first, since its view lives in the peer.
    browser_.reset();
    TWinControl::DestroyPeer();
}

void TEmbeddedWB::NavigateComplete(const std::string& url) {
    if (OnNavigateComplete2) Application().Guard([&] { OnNavigateComplete2(*this, url); });
}

bool TEmbeddedWB::ShowMessage(const web::MessageRequest& request) {
    // Stays S_FALSE unless a handler answers, so without OnShowMessage the browser deals with the
    // box itself.
    com::HRESULT handled = com::S_FALSE;
    int32_t result = 0;
    if (OnShowMessage) Application().Guard([&] { handled = OnShowMessage(*this, request, result); });
    return handled == com::S_OK;
}

}  // namespace platform::forms
