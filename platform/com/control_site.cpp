/*
 * Implements the host's client and in-place site for one control. It records whether the control
 * is in-place active, reports the host window and the stored rectangle, and grants any position
 * the control asks for.
 */
#include "platform/com/control_site.h"

namespace platform::com {

ControlSite::ControlSite(IUnknown* outer, ui::Window window, const ui::Rect& position)
    : ObjectRoot(outer), window_(window), position_(position) {}

HRESULT ControlSite::GetWindow(ui::Window* window) {
    if (!window) return E_POINTER;
    *window = window_;
    // The window is written even when it is none; E_FAIL then reports that no window is set.
    return window_ == ui::Window::None ? E_FAIL : S_OK;
}

HRESULT ControlSite::OnInPlaceActivate() {
    inPlaceActive_ = true;
    return S_OK;
}

HRESULT ControlSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, ui::Rect* position,
                                      ui::Rect* clip, OLEINPLACEFRAMEINFO* frameInfo) {
    if (!frame || !document || !position || !clip) return E_POINTER;
    // No frame or document window: toolbars and menus have nowhere to go.
    *frame = nullptr;
    *document = nullptr;
    *position = position_;
    *clip = position_;
    if (frameInfo) {
        frameInfo->fMDIApp = false;
        frameInfo->hwndFrame = window_;
    }
    return S_OK;
}

HRESULT ControlSite::OnInPlaceDeactivate() {
    inPlaceActive_ = false;
    return S_OK;
}

HRESULT ControlSite::OnPosRectChange(const ui::Rect* position) {
    if (!position) return E_POINTER;
    position_ = *position;
    return S_OK;
}

void* ControlSite::FindInterface(const IID& iid) {
    if (iid == IID_IOleClientSite) return static_cast<IOleClientSite*>(this);
    // IOleWindow is answered through the IOleInPlaceSite base, which carries GetWindow.
    if (iid == IID_IOleInPlaceSite || iid == IID_IOleWindow) return static_cast<IOleInPlaceSite*>(this);
    return nullptr;
}

}  // namespace platform::com
