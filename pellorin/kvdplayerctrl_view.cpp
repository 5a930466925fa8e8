// The control as a view: drawing (the engine repaints its own window), its
// extent, and hit testing against the rectangle it is drawn in.
#include "pellorin/kvdplayerctrl.h"

namespace pellorin {

using namespace platform::com;
namespace ui = platform::ui;

HRESULT CKVDPlayerCtrl::Draw(uint32_t, int32_t, ui::DeviceContext*, const ui::Rect*) {
    // The picture goes to the engine's target window (the control's, or the
    // full-screen one), never to the container's surface; without an engine
    // nothing is drawn.
    if (const auto engine = window_.engine()) engine->Repaint(false);
    return S_OK;
}

HRESULT CKVDPlayerCtrl::SetAdvise(uint32_t aspects, uint32_t flags, IAdviseSink* sink) {
    viewSink_ = ComPtr<IAdviseSink>(sink);
    viewAspects_ = aspects;
    viewFlags_ = flags;
    return S_OK;
}

HRESULT CKVDPlayerCtrl::GetAdvise(uint32_t* aspects, uint32_t* flags, IAdviseSink** sink) {
    if (aspects) *aspects = viewAspects_;
    if (flags) *flags = viewFlags_;
    if (sink) {
        *sink = viewSink_.Get();
        if (*sink) (*sink)->AddRef();
    }
    return S_OK;
}

HRESULT CKVDPlayerCtrl::GetExtent(uint32_t aspect, int32_t, ui::Size* size) { return GetExtent(aspect, size); }

HRESULT CKVDPlayerCtrl::GetRect(uint32_t, ui::Rect*) { return E_NOTIMPL; }

HRESULT CKVDPlayerCtrl::GetViewStatus(uint32_t* status) {
    if (!status) return E_POINTER;
    // The window is painted black all over before the picture.
    *status = VIEWSTATUS_OPAQUE | VIEWSTATUS_SOLIDBKGND;
    return S_OK;
}

HRESULT CKVDPlayerCtrl::QueryHitPoint(uint32_t, const ui::Rect* bounds, ui::Point point, int32_t,
                                      uint32_t* hitResult) {
    if (!bounds || !hitResult) return E_POINTER;
    *hitResult = bounds->Contains(point) ? HITRESULT_HIT : HITRESULT_OUTSIDE;
    return S_OK;
}

HRESULT CKVDPlayerCtrl::QueryHitRect(uint32_t, const ui::Rect* bounds, const ui::Rect* location, int32_t,
                                     uint32_t* hitResult) {
    if (!bounds || !location || !hitResult) return E_POINTER;
    const ui::Rect overlap = bounds->Intersect(*location);
    *hitResult = overlap.Width() > 0 && overlap.Height() > 0 ? HITRESULT_HIT : HITRESULT_OUTSIDE;
    return S_OK;
}

}  // namespace pellorin
