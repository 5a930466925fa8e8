#pragma once
// ControlSite: a container's site for one control, the host's side of
// in-place activation (ole_in_place.h): IOleClientSite and IOleInPlaceSite.
// The control's window becomes a child of the site's window at the site's
// position; the site has no frame or document window of its own and no
// undo. Methods activation does not use answer E_NOTIMPL.
//
// A host makes one with CreateComObject<ControlSite>(nullptr,
// IID_IOleClientSite, &site, window, position), hands it to the control's
// IOleObject::SetClientSite and DoVerb, and may read what the control did
// through InPlaceActive().
//
// Threads: the thread of the site's window, like the control.

#include "platform/com/object_root.h"
#include "platform/com/ole_in_place.h"
#include "platform/com/ole_object.h"

namespace platform::com {

class ControlSite : public ObjectRoot, public IOleClientSite, public IOleInPlaceSite {
public:
    ControlSite(IUnknown* outer, ui::Window window, const ui::Rect& position);

    // Between the control's OnInPlaceActivate and OnInPlaceDeactivate.
    bool InPlaceActive() const { return inPlaceActive_; }
    // Where the control goes (in the site window's client area) from its
    // next activation on; the host moves an active control itself
    // (IOleInPlaceObject::SetObjectRects).
    void SetPosition(const ui::Rect& position) { position_ = position; }
    const ui::Rect& Position() const { return position_; }

    // IOleClientSite
    HRESULT SaveObject() override { return E_NOTIMPL; }
    HRESULT ShowObject() override { return S_OK; }
    HRESULT OnShowWindow(bool) override { return S_OK; }
    HRESULT RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow
    HRESULT GetWindow(ui::Window* window) override;
    HRESULT ContextSensitiveHelp(bool) override { return E_NOTIMPL; }

    // IOleInPlaceSite
    HRESULT CanInPlaceActivate() override { return S_OK; }
    HRESULT OnInPlaceActivate() override;
    HRESULT OnUIActivate() override { return S_OK; }
    HRESULT GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, ui::Rect* position,
                             ui::Rect* clip, OLEINPLACEFRAMEINFO* frameInfo) override;
    HRESULT Scroll(ui::Size) override { return E_NOTIMPL; }
    HRESULT OnUIDeactivate(bool) override { return S_OK; }
    HRESULT OnInPlaceDeactivate() override;
    HRESULT DiscardUndoState() override { return E_NOTIMPL; }
    HRESULT DeactivateAndUndo() override { return E_NOTIMPL; }
    // The control asks to move: granted as asked.
    HRESULT OnPosRectChange(const ui::Rect* position) override;

protected:
    void* FindInterface(const IID& iid) override;

private:
    const ui::Window window_;
    ui::Rect position_;
    bool inPlaceActive_ = false;
};

}  // namespace platform::com
