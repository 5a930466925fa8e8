// The control in its container: the client site, in-place activation of the
// control window in the site's window, deactivation, and the OLE object's
// bookkeeping (extent, misc status, advise sinks).
#include "pellorin/control_classes.h"
#include "pellorin/kvdplayerctrl.h"

namespace pellorin {

using namespace platform::com;
namespace ui = platform::ui;

// ---- IOleObject ----------------------------------------------------------

HRESULT CKVDPlayerCtrl::SetClientSite(IOleClientSite* site) {
    // Holds the container's site, or drops it when given null; InPlaceActivate falls back on this
    // site when DoVerb passes none.
    clientSite_ = ComPtr<IOleClientSite>(site);
    return S_OK;
}

HRESULT CKVDPlayerCtrl::GetClientSite(IOleClientSite** site) {
    // The site comes back with a reference added for the caller; with no site set the out is null
    // and the result is still S_OK.
    if (!site) return E_POINTER;
    *site = clientSite_.Get();
    if (*site) (*site)->AddRef();
    return S_OK;
}

HRESULT CKVDPlayerCtrl::SetHostNames(const char16_t*, const char16_t*) { return S_OK; }

HRESULT CKVDPlayerCtrl::Close(uint32_t) {
    // The container may let go of the control in a notice below.
    const ComPtr<IUnknown> keepAlive(ControllingUnknown());
    // Deactivating first destroys the window, which stops the run and joins its thread, before any
    // advise sink hears OnClose.
    InPlaceDeactivate();
    // A copy, so a sink that calls Unadvise inside OnClose cannot invalidate the loop; a sink
    // advised twice hears OnClose twice.
    const std::vector<AdviseConnection> sinks = adviseSinks_;
    for (const AdviseConnection& connection : sinks) connection.sink->OnClose();
    return S_OK;
}

HRESULT CKVDPlayerCtrl::DoVerb(int32_t verb, IOleClientSite* site, int32_t, ui::Window, const ui::Rect*) {
    // The four verbs that show the control all activate in place, and only OLEIVERB_UIACTIVATE
    // goes on to UI activation; OLEIVERB_HIDE only hides the window and keeps in-place state.
    switch (verb) {
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_INPLACEACTIVATE:
    case OLEIVERB_UIACTIVATE:
        return InPlaceActivate(verb, site);
    case OLEIVERB_HIDE:
        UIDeactivate();
        if (inPlaceActive()) ui::ShowWindow(window_.window(), ui::SW_HIDE);
        return S_OK;
    default:
        return OLEOBJ_E_INVALIDVERB;
    }
}

HRESULT CKVDPlayerCtrl::InPlaceActivate(int32_t verb, IOleClientSite* site) {
    // When the control is already active, the window is only shown again without taking focus, and
    // the site passed with the verb is ignored.
    if (inPlaceActive()) {
        ui::ShowWindow(window_.window(), ui::SW_SHOWNOACTIVATE);
    } else {
        // The site given with the verb, else the one the container set.
        ComPtr<IOleClientSite> clientSite(site ? site : clientSite_.Get());
        if (!clientSite) return E_UNEXPECTED;
        ComPtr<IOleInPlaceSite> inPlaceSite;
        // A site that cannot be queried for IOleInPlaceSite refuses activation just as one that
        // returns S_FALSE from CanInPlaceActivate does.
        if (Failed(clientSite.As(IID_IOleInPlaceSite, inPlaceSite)) || !inPlaceSite) return E_FAIL;
        if (inPlaceSite->CanInPlaceActivate() != S_OK) return E_FAIL;
        // The control lives until activation is through, whatever the site does.
        const ComPtr<IUnknown> keepAlive(ControllingUnknown());
        // The site hears of activation before the window exists, so the failure path below must
        // answer it with OnInPlaceDeactivate.
        inPlaceSite->OnInPlaceActivate();

        ui::Window parent = ui::Window::None;
        ComPtr<IOleInPlaceFrame> frame;
        ComPtr<IOleInPlaceUIWindow> document;
        ui::Rect position;
        ui::Rect clip;
        OLEINPLACEFRAMEINFO frameInfo;
        // Of the window context, only the parent window and the position are used; frame,
        // document, clip and frame info are fetched and dropped.
        const bool placed =
            Succeeded(inPlaceSite->GetWindow(&parent)) &&
            Succeeded(inPlaceSite->GetWindowContext(frame.Put(), document.Put(), &position, &clip, &frameInfo));
        if (!placed || !ui::IsWindow(parent) || window_.Create(parent, position) == ui::Window::None) {
            inPlaceSite->OnInPlaceDeactivate();
            return E_FAIL;
        }
        // Kept only after the window exists, so a failed activation leaves no site for
        // UIDeactivate or InPlaceDeactivate to notify.
        inPlaceSite_ = inPlaceSite;
    }
    // uiActive_ makes OnUIActivate fire once until UIDeactivate clears the flag, however often the
    // verb comes.
    if (verb == OLEIVERB_UIACTIVATE && !uiActive_ && inPlaceSite_) {
        uiActive_ = true;
        inPlaceSite_->OnUIActivate();
    }
    return S_OK;
}

HRESULT CKVDPlayerCtrl::Update() { return S_OK; }

HRESULT CKVDPlayerCtrl::IsUpToDate() { return S_OK; }

HRESULT CKVDPlayerCtrl::GetUserClassID(CLSID* clsid) {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_KVDPlayerCtrl;
    return S_OK;
}

HRESULT CKVDPlayerCtrl::SetExtent(uint32_t aspect, const ui::Size* size) {
    if (!size) return E_POINTER;
    // An extent that is not positive could be saved but never loaded again.
    if (aspect != DVASPECT_CONTENT || size->width <= 0 || size->height <= 0) return E_INVALIDARG;
    // Only a real change marks the control dirty; setting 5080 x 5080 on a new control leaves
    // IsDirty at S_FALSE.
    if (size->width != extent_.width || size->height != extent_.height) dirty_ = true;
    extent_ = *size;
    return S_OK;
}

HRESULT CKVDPlayerCtrl::GetExtent(uint32_t aspect, ui::Size* size) {
    if (!size) return E_POINTER;
    if (aspect != DVASPECT_CONTENT) return E_INVALIDARG;
    *size = extent_;
    return S_OK;
}

HRESULT CKVDPlayerCtrl::Advise(IAdviseSink* sink, uint32_t* connection) {
    if (!connection) return E_POINTER;
    *connection = 0;
    if (!sink) return E_INVALIDARG;
    // Cookies start at 1 and rise with each call, so 0 is never issued and Unadvise(0) gives
    // OLE_E_NOCONNECTION.
    adviseSinks_.push_back(AdviseConnection{++lastAdviseCookie_, ComPtr<IAdviseSink>(sink)});
    *connection = lastAdviseCookie_;
    return S_OK;
}

HRESULT CKVDPlayerCtrl::Unadvise(uint32_t connection) {
    for (auto it = adviseSinks_.begin(); it != adviseSinks_.end(); ++it) {
        if (it->cookie != connection) continue;
        // Released after the list is consistent: the release may call back.
        const ComPtr<IAdviseSink> sink = std::move(it->sink);
        adviseSinks_.erase(it);
        return S_OK;
    }
    return OLE_E_NOCONNECTION;
}

HRESULT CKVDPlayerCtrl::GetMiscStatus(uint32_t, uint32_t* status) {
    if (!status) return E_POINTER;
    *status = kMiscStatus;
    return S_OK;
}

// ---- IOleWindow, IOleInPlaceObject, IOleInPlaceActiveObject ---------------

HRESULT CKVDPlayerCtrl::GetWindow(ui::Window* window) {
    if (!window) return E_POINTER;
    *window = inPlaceActive() ? window_.window() : ui::Window::None;
    return inPlaceActive() ? S_OK : E_FAIL;
}

HRESULT CKVDPlayerCtrl::ContextSensitiveHelp(bool) { return E_NOTIMPL; }

void CKVDPlayerCtrl::DestroyControlWindow() {
    // inPlaceSite_ is left alone here; InPlaceDeactivate clears it after this call.
    if (inPlaceActive()) ui::DestroyWindow(window_.window());
}

HRESULT CKVDPlayerCtrl::InPlaceDeactivate() {
    // The site's notices below may release the control's last reference.
    const ComPtr<IUnknown> keepAlive(ControllingUnknown());
    UIDeactivate();
    DestroyControlWindow();
    // The site hears of it after the window is gone, and once.
    if (const ComPtr<IOleInPlaceSite> site = std::move(inPlaceSite_)) site->OnInPlaceDeactivate();
    return S_OK;
}

HRESULT CKVDPlayerCtrl::UIDeactivate() {
    if (!uiActive_) return S_OK;
    // Cleared before the notice, so a site that calls back in gets an early S_OK; the argument
    // false tells the site there is no undo state.
    uiActive_ = false;
    if (const ComPtr<IOleInPlaceSite> site = inPlaceSite_) site->OnUIDeactivate(false);
    return S_OK;
}

HRESULT CKVDPlayerCtrl::SetObjectRects(const ui::Rect* position, const ui::Rect*) {
    if (!position) return E_POINTER;
    // The clip is ignored, and the rectangle is not stored: while inactive the call does nothing,
    // and the next activation takes its rectangle from the site.
    if (inPlaceActive()) ui::SetWindowPos(window_.window(), *position, ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
    return S_OK;
}

HRESULT CKVDPlayerCtrl::ReactivateAndUndo() { return E_NOTIMPL; }

HRESULT CKVDPlayerCtrl::OnWindowMessage(uint32_t, ui::WParam, ui::LParam, ui::LResult*) {
    // The control always has a window of its own: its messages go there.
    return S_FALSE;
}

// S_FALSE leaves every key to the container.
HRESULT CKVDPlayerCtrl::TranslateAccelerator(const ui::Message*) { return S_FALSE; }

// The control has no frame tools, menus or borders, so these frame and document notices need no
// work.
HRESULT CKVDPlayerCtrl::OnFrameWindowActivate(bool) { return S_OK; }

HRESULT CKVDPlayerCtrl::OnDocWindowActivate(bool) { return S_OK; }

HRESULT CKVDPlayerCtrl::ResizeBorder(const ui::Rect*, bool) { return S_OK; }

HRESULT CKVDPlayerCtrl::EnableModeless(bool) { return S_OK; }

}  // namespace pellorin
