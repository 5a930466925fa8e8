#pragma once
// CKVDPlayerCtrl: the player control as a component object, the face of
// ControlWindow that a page scripts and a host embeds. It answers to
// IKVDPlayerCtrl and IDispatch, IViewObjectEx / IViewObject2 / IViewObject,
// IOleInPlaceObjectWindowless / IOleInPlaceObject / IOleWindow,
// IOleInPlaceActiveObject, IOleControl, IOleObject, IPersistStreamInit /
// IPersist, IConnectionPointContainer (events of _IKVDPlayerCtrlEvents),
// IObjectSafety (safe for untrusted callers only) and IProvideClassInfo2 /
// IProvideClassInfo; not to property bags, error information or quick
// activation. Aggregatable. Created through CreateKVDPlayerCtrl
// (control_classes.h).
//
// Life: until the host activates it in place there is no window and no
// engine, and the members that need the engine do nothing (S_OK, outs
// untouched, Duration 0). In-place activation makes the control window a
// child of the site's window at the site's rectangle (the engine is made
// with it); deactivation, Close and the last release destroy the window,
// which stops the run and joins its thread. ShowProgressBar and the extent
// outlive the window; a window made again gets a new engine with no
// recording open.
//
// Persisted: only the extent (HIMETRIC, initially 5080 x 5080), saved as a
// 32-bit version word, then _cx and _cy, all little-endian.
//
// Threads: every call on the thread that made the object; events are
// raised there too, through a connection point that lets a sink unadvise,
// advise or release the control inside any event.

#include <cstdint>
#include <vector>

#include "pellorin/control_events.h"
#include "pellorin/control_window.h"
#include "pellorin/player_interfaces.h"
#include "platform/com/class_info.h"
#include "platform/com/com_ptr.h"
#include "platform/com/connection_point.h"
#include "platform/com/object_root.h"
#include "platform/com/object_safety.h"
#include "platform/com/object_safety_options.h"
#include "platform/com/ole_control.h"
#include "platform/com/ole_in_place.h"
#include "platform/com/ole_object.h"
#include "platform/com/persist.h"
#include "platform/com/table_dispatch.h"
#include "platform/com/view_object.h"

namespace pellorin {

class CKVDPlayerCtrl : public platform::com::ObjectRoot,
                       public platform::com::TableDispatch<IKVDPlayerCtrl>,
                       public platform::com::IViewObjectEx,
                       public platform::com::IOleInPlaceObjectWindowless,
                       public platform::com::IOleInPlaceActiveObject,
                       public platform::com::IOleControl,
                       public platform::com::IOleObject,
                       public platform::com::IPersistStreamInit,
                       public platform::com::IConnectionPointContainer,
                       public platform::com::IObjectSafety,
                       public platform::com::IProvideClassInfo2,
                       private ControlEvents {
public:
    using HRESULT = platform::com::HRESULT;
    using IID = platform::com::IID;

    // OLEMISC_RECOMPOSEONRESIZE | CANTLINKINSIDE | INSIDEOUT |
    // ACTIVATEWHENVISIBLE | SETCLIENTSITEFIRST.
    static constexpr uint32_t kMiscStatus = 0x20191;
    // 2 x 2 inches.
    static constexpr int kInitialExtent = 5080;
    // The version word written before the properties; any is accepted on load.
    static constexpr uint32_t kStreamVersion = 0x0300;
    static constexpr uint32_t kStreamSize = 12;

    explicit CKVDPlayerCtrl(platform::com::IUnknown* outer);
    ~CKVDPlayerCtrl() override;

    // The window side (for tests and the host tool: its window, engine, panel).
    ControlWindow& controlWindow() { return window_; }
    bool inPlaceActive() const;

    // ---- IKVDPlayerCtrl ----
    HRESULT put_FileName(BSTR fileName) override;
    HRESULT StartPause() override;
    HRESULT Stop() override;
    HRESULT SeekPos(uint32_t nTime) override;
    HRESULT FullScreen() override;
    HRESULT Start(VARIANT_BOOL* pVal) override;
    HRESULT Pause() override;
    HRESULT get_DestX(int16_t* pVal) override;
    HRESULT get_DestY(int16_t* pVal) override;
    HRESULT get_DestHeight(int16_t* pVal) override;
    HRESULT get_DestWidth(int16_t* pVal) override;
    HRESULT get_CurrentPosition(int32_t* pVal) override;
    HRESULT put_CurrentPosition(int32_t newVal) override;
    HRESULT get_ShowProgressBar(VARIANT_BOOL* pVal) override;
    HRESULT put_ShowProgressBar(VARIANT_BOOL newVal) override;
    HRESULT get_Duration(uint32_t* pVal) override;

    // ---- IViewObjectEx (kvdplayerctrl_view.cpp) ----
    // Draw repaints the engine's picture into its own target window; the
    // target given is not drawn on.
    HRESULT Draw(uint32_t aspect, int32_t index, platform::ui::DeviceContext* target,
                 const platform::ui::Rect* bounds) override;
    HRESULT SetAdvise(uint32_t aspects, uint32_t flags, platform::com::IAdviseSink* sink) override;
    HRESULT GetAdvise(uint32_t* aspects, uint32_t* flags, platform::com::IAdviseSink** sink) override;
    HRESULT GetExtent(uint32_t aspect, int32_t index, platform::ui::Size* size) override;
    HRESULT GetRect(uint32_t aspect, platform::ui::Rect* rect) override;
    HRESULT GetViewStatus(uint32_t* status) override;
    HRESULT QueryHitPoint(uint32_t aspect, const platform::ui::Rect* bounds, platform::ui::Point point,
                          int32_t closeHint, uint32_t* hitResult) override;
    HRESULT QueryHitRect(uint32_t aspect, const platform::ui::Rect* bounds, const platform::ui::Rect* location,
                         int32_t closeHint, uint32_t* hitResult) override;

    // ---- IOleWindow, IOleInPlaceObject(Windowless), IOleInPlaceActiveObject
    // (kvdplayerctrl_in_place.cpp) ----
    HRESULT GetWindow(platform::ui::Window* window) override;
    HRESULT ContextSensitiveHelp(bool enter) override;
    HRESULT InPlaceDeactivate() override;
    HRESULT UIDeactivate() override;
    HRESULT SetObjectRects(const platform::ui::Rect* position, const platform::ui::Rect* clip) override;
    HRESULT ReactivateAndUndo() override;
    HRESULT OnWindowMessage(uint32_t message, platform::ui::WParam wParam, platform::ui::LParam lParam,
                            platform::ui::LResult* result) override;
    HRESULT TranslateAccelerator(const platform::ui::Message* message) override;
    HRESULT OnFrameWindowActivate(bool activate) override;
    HRESULT OnDocWindowActivate(bool activate) override;
    HRESULT ResizeBorder(const platform::ui::Rect* border, bool frameWindow) override;
    HRESULT EnableModeless(bool enable) override;

    // ---- IOleControl ----
    HRESULT GetControlInfo(platform::com::CONTROLINFO* info) override;
    HRESULT OnMnemonic(const void* message) override;
    HRESULT OnAmbientPropertyChange(platform::com::DISPID property) override;
    HRESULT FreezeEvents(bool freeze) override;

    // ---- IOleObject (kvdplayerctrl_in_place.cpp) ----
    HRESULT SetClientSite(platform::com::IOleClientSite* site) override;
    HRESULT GetClientSite(platform::com::IOleClientSite** site) override;
    HRESULT SetHostNames(const char16_t* application, const char16_t* document) override;
    HRESULT Close(uint32_t saveOption) override;
    HRESULT DoVerb(int32_t verb, platform::com::IOleClientSite* site, int32_t index, platform::ui::Window parent,
                   const platform::ui::Rect* position) override;
    HRESULT Update() override;
    HRESULT IsUpToDate() override;
    HRESULT GetUserClassID(platform::com::CLSID* clsid) override;
    HRESULT SetExtent(uint32_t aspect, const platform::ui::Size* size) override;
    HRESULT GetExtent(uint32_t aspect, platform::ui::Size* size) override;
    HRESULT Advise(platform::com::IAdviseSink* sink, uint32_t* connection) override;
    HRESULT Unadvise(uint32_t connection) override;
    HRESULT GetMiscStatus(uint32_t aspect, uint32_t* status) override;

    // ---- IPersistStreamInit (kvdplayerctrl_persist.cpp) ----
    HRESULT GetClassID(platform::com::CLSID* clsid) override;
    HRESULT IsDirty() override;
    // E_FAIL, changing nothing, for a stream shorter than kStreamSize or an
    // extent that is not positive.
    HRESULT Load(platform::com::IStream* stream) override;
    HRESULT Save(platform::com::IStream* stream, bool clearDirty) override;
    HRESULT GetSizeMax(uint64_t* size) override;
    HRESULT InitNew() override;

    // ---- IConnectionPointContainer, IObjectSafety, IProvideClassInfo2 ----
    HRESULT FindConnectionPoint(const IID& iid, platform::com::IConnectionPoint** point) override;
    HRESULT GetInterfaceSafetyOptions(const IID& iid, uint32_t* supported, uint32_t* enabled) override;
    HRESULT SetInterfaceSafetyOptions(const IID& iid, uint32_t mask, uint32_t enabled) override;
    HRESULT GetClassInfo(platform::com::ITypeInfo** typeInfo) override;
    HRESULT GetGUID(uint32_t kind, platform::com::GUID* guid) override;

protected:
    void* FindInterface(const IID& iid) override;

private:
    // ControlEvents: the window's events fired to the page's sinks.
    void PlayStateChange(int state) override;
    void SeekPosOver() override;
    void PosChange(int time) override;
    void HoldForEvents() override;
    void ReleaseAfterEvents() override;

    // Makes the window in the site's window at the site's rectangle.
    HRESULT InPlaceActivate(int32_t verb, platform::com::IOleClientSite* site);
    // Destroys the window, if any, without telling the site.
    void DestroyControlWindow();

    struct AdviseConnection {
        uint32_t cookie;
        platform::com::ComPtr<platform::com::IAdviseSink> sink;
    };

    platform::com::ConnectionPoint events_;
    platform::com::ObjectSafetyOptions safety_{platform::com::INTERFACESAFE_FOR_UNTRUSTED_CALLER};
    platform::com::ComPtr<platform::com::IOleClientSite> clientSite_;
    platform::com::ComPtr<platform::com::IOleInPlaceSite> inPlaceSite_;
    bool uiActive_ = false;
    std::vector<AdviseConnection> adviseSinks_;
    uint32_t lastAdviseCookie_ = 0;
    platform::com::ComPtr<platform::com::IAdviseSink> viewSink_;
    uint32_t viewAspects_ = 0;
    uint32_t viewFlags_ = 0;
    platform::ui::Size extent_{kInitialExtent, kInitialExtent};
    bool dirty_ = false;
    // Last: destroyed first, so that the window and engine go before the
    // connection point and the sites they might still reach.
    ControlWindow window_{this};
};

}  // namespace pellorin
