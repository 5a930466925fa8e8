/*
 * Implements the player control as a COM object wrapped around a ControlWindow. Each
 * IKVDPlayerCtrl member that needs the engine forwards to the window's engine while the window
 * exists, and skips the call when there is no engine. As the window's ControlEvents receiver, it
 * fires PlayStateChange, SeekPosOver and PosChange to the page's sinks through its one connection
 * point. It holds the controlling unknown around a run of events. Its other members answer the OLE
 * control, view, persistence, safety and class-info interfaces.
 */
#include "pellorin/kvdplayerctrl.h"

#include "pellorin/control_classes.h"
#include "pellorin/pellorin_type_library.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"

namespace pellorin {

using namespace platform::com;
namespace ui = platform::ui;

// The object counts in PellorinModule from here, whether plain or aggregated in outer; events_ is
// the connection point for the events dispinterface.
CKVDPlayerCtrl::CKVDPlayerCtrl(IUnknown* outer)
    : ObjectRoot(outer, &PellorinModule()),
      TableDispatch<IKVDPlayerCtrl>(kKVDPlayerCtrlInterface, PellorinTypeLib().InfoOf(kKVDPlayerCtrlInterface)),
      events_(*this, DIID__IKVDPlayerCtrlEvents) {}

CKVDPlayerCtrl::~CKVDPlayerCtrl() {
    // The last release with the window alive: the run is stopped and its
    // thread joined before anything the window reaches goes.
    DestroyControlWindow();
}

// True exactly while the control's window exists, which is also while it has an engine.
bool CKVDPlayerCtrl::inPlaceActive() const { return ui::IsWindow(window_.window()); }

// Each interface family returns its most derived pointer, which also serves its base interfaces;
// IDispatch maps to IKVDPlayerCtrl, so dispatch uses that interface's table.
void* CKVDPlayerCtrl::FindInterface(const IID& iid) {
    if (iid == IID_IKVDPlayerCtrl || iid == IID_IDispatch) return static_cast<IKVDPlayerCtrl*>(this);
    if (iid == IID_IViewObjectEx || iid == IID_IViewObject2 || iid == IID_IViewObject) {
        return static_cast<IViewObjectEx*>(this);
    }
    if (iid == IID_IOleInPlaceObjectWindowless || iid == IID_IOleInPlaceObject || iid == IID_IOleWindow) {
        return static_cast<IOleInPlaceObjectWindowless*>(this);
    }
    if (iid == IID_IOleInPlaceActiveObject) return static_cast<IOleInPlaceActiveObject*>(this);
    if (iid == IID_IOleControl) return static_cast<IOleControl*>(this);
    if (iid == IID_IOleObject) return static_cast<IOleObject*>(this);
    if (iid == IID_IPersistStreamInit || iid == IID_IPersist) return static_cast<IPersistStreamInit*>(this);
    if (iid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer*>(this);
    if (iid == IID_IObjectSafety) return static_cast<IObjectSafety*>(this);
    if (iid == IID_IProvideClassInfo2 || iid == IID_IProvideClassInfo) return static_cast<IProvideClassInfo2*>(this);
    return nullptr;
}

// ---- IKVDPlayerCtrl ------------------------------------------------------
// Members that may raise events hold the control first: a sink may release
// it inside SeekPosOver, and the member still runs to its end.

HRESULT CKVDPlayerCtrl::put_FileName(BSTR fileName) {
    // Without a window the file name is dropped and S_OK is still returned; the engine receives
    // the name as UTF-8.
    if (const auto engine = window_.engine()) engine->Open(Bstr(BstrView(fileName)).ToUtf8());
    return S_OK;
}

HRESULT CKVDPlayerCtrl::StartPause() {
    if (const auto engine = window_.engine()) engine->StartPause();
    return S_OK;
}

HRESULT CKVDPlayerCtrl::Stop() {
    if (const auto engine = window_.engine()) engine->Stop();
    return S_OK;
}

HRESULT CKVDPlayerCtrl::SeekPos(uint32_t nTime) {
    const ComPtr<IUnknown> keepAlive(ControllingUnknown());
    // The engine is a shared copy, so it outlives the call even if a handler destroys the window;
    // a time of 0 becomes 1 ms, as in the progress bar's seek.
    if (const auto engine = window_.engine()) engine->Seek(nTime == 0 ? 1 : nTime);
    return S_OK;
}

// Takes the same path as a double click on the window.
HRESULT CKVDPlayerCtrl::FullScreen() {
    if (const auto engine = window_.engine()) engine->EnterFullScreen();
    return S_OK;
}

HRESULT CKVDPlayerCtrl::Start(VARIANT_BOOL* pVal) {
    if (!pVal) return E_POINTER;
    // Without an engine, *pVal keeps whatever the caller put there.
    if (const auto engine = window_.engine()) {
        engine->Start();
        // The engine's true as 1, not VARIANT_TRUE: pages compare with 1.
        *pVal = 1;
    }
    return S_OK;
}

HRESULT CKVDPlayerCtrl::Pause() {
    if (const auto engine = window_.engine()) engine->Pause();
    return S_OK;
}

namespace {

// The picture's place at the last drawing, one field of it in 16 bits; the
// out-value untouched without an engine.
template <class Field>
HRESULT GetFitted(const ControlWindow& window, int16_t* value, Field field) {
    if (!value) return E_POINTER;
    // Narrowed to 16 bits, so a value above 32767 does not survive; for example, 40000 becomes
    // -25536.
    if (const auto engine = window.engine()) *value = static_cast<int16_t>(field(engine->canvas().Fitted()));
    return S_OK;
}

}  // namespace

HRESULT CKVDPlayerCtrl::get_DestX(int16_t* pVal) {
    return GetFitted(window_, pVal, [](const common::FittedRect& r) { return r.x; });
}

HRESULT CKVDPlayerCtrl::get_DestY(int16_t* pVal) {
    return GetFitted(window_, pVal, [](const common::FittedRect& r) { return r.y; });
}

HRESULT CKVDPlayerCtrl::get_DestHeight(int16_t* pVal) {
    return GetFitted(window_, pVal, [](const common::FittedRect& r) { return r.height; });
}

HRESULT CKVDPlayerCtrl::get_DestWidth(int16_t* pVal) {
    return GetFitted(window_, pVal, [](const common::FittedRect& r) { return r.width; });
}

HRESULT CKVDPlayerCtrl::get_CurrentPosition(int32_t* pVal) {
    if (!pVal) return E_POINTER;
    // Without an engine, *pVal is left unchanged; the engine's position is narrowed to a signed
    // 32-bit value.
    if (const auto engine = window_.engine()) *pVal = static_cast<int32_t>(engine->GetPosition());
    return S_OK;
}

HRESULT CKVDPlayerCtrl::put_CurrentPosition(int32_t newVal) {
    const ComPtr<IUnknown> keepAlive(ControllingUnknown());
    // Unlike SeekPos, 0 stays 0.
    if (const auto engine = window_.engine()) engine->Seek(static_cast<uint32_t>(newVal));
    return S_OK;
}

HRESULT CKVDPlayerCtrl::get_ShowProgressBar(VARIANT_BOOL* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = window_.ShowProgressBar() ? 1 : 0;
    return S_OK;
}

HRESULT CKVDPlayerCtrl::put_ShowProgressBar(VARIANT_BOOL newVal) {
    // Any nonzero VARIANT_BOOL counts as true; the setting is kept without a window, and the panel
    // is then made at WM_CREATE.
    window_.SetShowProgressBar(newVal != 0);
    return S_OK;
}

HRESULT CKVDPlayerCtrl::get_Duration(uint32_t* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = 0;
    // Unlike the other getters, this one zeroes the out-value first, so without an engine the
    // duration reads 0.
    if (const auto engine = window_.engine()) *pVal = engine->Duration();
    return S_OK;
}

// ---- events ------------------------------------------------------------

void CKVDPlayerCtrl::PlayStateChange(int state) {
    VARIANT argument = MakeI4(state);
    // The state travels as the single integer argument of the event.
    events_.Fire(DISPID_PlayStateChange, {&argument, 1});
}

void CKVDPlayerCtrl::SeekPosOver() { events_.Fire(DISPID_SeekPosOver, {}); }

void CKVDPlayerCtrl::PosChange(int time) {
    VARIANT argument = MakeI4(time);
    events_.Fire(DISPID_PosChange, {&argument, 1});
}

// The reference is taken on the controlling unknown, so an aggregated control stays alive through
// its outer object until ReleaseAfterEvents, which may destroy this object.
void CKVDPlayerCtrl::HoldForEvents() { ControllingUnknown()->AddRef(); }

void CKVDPlayerCtrl::ReleaseAfterEvents() { ControllingUnknown()->Release(); }

HRESULT CKVDPlayerCtrl::FindConnectionPoint(const IID& iid, IConnectionPoint** point) {
    // The events point is the only one offered; FindConnectionPointIn answers every other IID.
    ConnectionPoint* const points[] = {&events_};
    return FindConnectionPointIn(points, iid, point);
}

// ---- IObjectSafety, IProvideClassInfo2 -----------------------------------

HRESULT CKVDPlayerCtrl::GetInterfaceSafetyOptions(const IID& iid, uint32_t* supported, uint32_t* enabled) {
    // Both safety calls act on safety_ through the controlling unknown, in the same way as CDummy.
    return safety_.Get(ControllingUnknown(), iid, supported, enabled);
}

HRESULT CKVDPlayerCtrl::SetInterfaceSafetyOptions(const IID& iid, uint32_t mask, uint32_t enabled) {
    return safety_.Set(ControllingUnknown(), iid, mask, enabled);
}

HRESULT CKVDPlayerCtrl::GetClassInfo(ITypeInfo** typeInfo) {
    if (!typeInfo) return E_POINTER;
    *typeInfo = PellorinTypeLib().InfoOfGuid(CLSID_KVDPlayerCtrl);
    (*typeInfo)->AddRef();
    return S_OK;
}

HRESULT CKVDPlayerCtrl::GetGUID(uint32_t kind, GUID* guid) {
    if (!guid) return E_POINTER;
    // Only the default source dispinterface is known; any other kind clears the GUID and fails.
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
        *guid = GUID_NULL;
        return E_INVALIDARG;
    }
    *guid = DIID__IKVDPlayerCtrlEvents;
    return S_OK;
}

// ---- IOleControl ---------------------------------------------------------

HRESULT CKVDPlayerCtrl::GetControlInfo(CONTROLINFO* info) {
    if (!info) return E_POINTER;
    // No keyboard mnemonics.
    info->hAccel = nullptr;
    info->cAccel = 0;
    info->dwFlags = 0;
    return S_OK;
}

// With no mnemonics declared, none can arrive.
HRESULT CKVDPlayerCtrl::OnMnemonic(const void*) { return E_NOTIMPL; }

// Ambient property changes are accepted with no effect.
HRESULT CKVDPlayerCtrl::OnAmbientPropertyChange(DISPID) { return S_OK; }

HRESULT CKVDPlayerCtrl::FreezeEvents(bool) {
    // Accepted and ignored: the control's events were never held back, and
    // pages rely on every PlayStateChange.
    return S_OK;
}

HRESULT CreateKVDPlayerCtrl(IUnknown* outer, const IID& iid, void** object) {
    // Aggregation checks and the interface lookup come from CreateComObject, and the object is
    // counted in PellorinModule through the constructor.
    return CreateComObject<CKVDPlayerCtrl>(outer, iid, object);
}

}  // namespace pellorin
