/*
 * Implements the COM helpers that the player control's tests drive. Script calls an object through
 * IDispatch by name or DISPID. EventSink writes each event call into a shared log as "name:event
 * value". TestSite plays the page's in-place site and notes each activation notice it gets.
 * ActiveControlTest ties these together in order: it creates the control, gives it the site, finds
 * the event connection point, advises a "page" sink and activates the control in place, keeping
 * the engine that the control window holds. Teardown releases everything in reverse and checks
 * that the module's and the sinks' object counts are back to zero.
 */
#include "tests/pellorin/control_com_fixture.h"

#include <utility>

#include "platform/com/com_object.h"
#include "platform/com/connectable.h"

namespace pellorintest {

using namespace platform::com;

// Takes the VARIANT and leaves the source an empty VARIANT, so the destructor's VariantClear frees
// the value once.
ScriptResult::ScriptResult(ScriptResult&& other) noexcept
    : hr(other.hr), value(std::exchange(other.value, VARIANT{})), argumentError(other.argumentError) {}

ScriptResult::~ScriptResult() { VariantClear(&value); }

// The result code is not checked, so the caller gets whatever id the object left, or
// DISPID_UNKNOWN if it wrote none.
DISPID Script::IdOf(const std::u16string& name) const {
    const char16_t* names[] = {name.c_str()};
    DISPID id = DISPID_UNKNOWN;
    object_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    return id;
}

ScriptResult Script::Call(DISPID id, uint16_t flags, std::vector<VARIANT> arguments) const {
    // IDispatch takes arguments last-first, so {a, b} is passed as rgvarg {b, a}.
    std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
    DISPPARAMS params{reversed.data(), nullptr, static_cast<uint32_t>(reversed.size()), 0};
    ScriptResult result;
    result.hr = object_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &result.value, nullptr,
                                &result.argumentError);
    // Call owns the VARIANTs it is given and clears them after the call, so the caller must not
    // free them again.
    for (VARIANT& argument : reversed) VariantClear(&argument);
    return result;
}

HRESULT Script::Put(const std::u16string& name, VARIANT value) const {
    DISPID named = DISPID_PROPERTYPUT;
    // A property put names its single argument DISPID_PROPERTYPUT, hence one named argument out of
    // one.
    DISPPARAMS params{&value, &named, 1, 1};
    const HRESULT hr = object_->Invoke(IdOf(name), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params,
                                       nullptr, nullptr, nullptr);
    VariantClear(&value);
    return hr;
}

// ---- EventSink -------------------------------------------------------------

ModuleCounter& EventSink::Live() {
    // Counts live sinks across all tests; TearDown expects zero.
    static ModuleCounter live;
    return live;
}

// Comes back holding the reference taken at creation, which the caller owns; ActiveControlTest
// attaches it to a ComPtr without adding one.
EventSink* EventSink::Make(const std::string& name, std::vector<std::string>& log) {
    IDispatch* sink = nullptr;
    EXPECT_EQ(CreateComObject<EventSink>(nullptr, IID_IDispatch, reinterpret_cast<void**>(&sink), name, log), S_OK);
    return static_cast<EventSink*>(sink);
}

// The log is held by reference and must outlive the sink; ActiveControlTest passes its own log_.
EventSink::EventSink(IUnknown* outer, std::string name, std::vector<std::string>& log)
    : ObjectRoot(outer, &Live()), name_(std::move(name)), log_(log) {}

HRESULT EventSink::GetTypeInfoCount(uint32_t* count) {
    *count = 0;
    return S_OK;
}

// Checks the calling convention that every event shares. It then logs, for example,
// "page:PosChange 3" for a single VT_I4 argument, "page:SeekPosOver" for none, a "(bad arguments)"
// marker otherwise, or "unknown" with the number for any other DISPID.
HRESULT EventSink::Invoke(DISPID id, const IID& iid, LCID locale, uint16_t flags, DISPPARAMS* params,
                          VARIANT* result, EXCEPINFO* exception, uint32_t* argumentError) {
    // What every event call carries, whatever the event.
    EXPECT_EQ(iid, IID_NULL);
    EXPECT_EQ(locale, LOCALE_USER_DEFAULT);
    EXPECT_EQ(flags, DISPATCH_METHOD);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(argumentError, nullptr);
    std::string entry = name_ + ":";
    const auto withI4 = [&](const char* event) {
        entry += event;
        if (params->cArgs == 1 && params->rgvarg[0].vt == VT_I4) {
            entry += " " + std::to_string(params->rgvarg[0].lVal);
        } else {
            entry += " (bad arguments)";
        }
    };
    switch (id) {
    case pellorin::DISPID_PlayStateChange: withI4("PlayStateChange"); break;
    case pellorin::DISPID_SeekPosOver: entry += params->cArgs == 0 ? "SeekPosOver" : "SeekPosOver (bad arguments)"; break;
    case pellorin::DISPID_PosChange: withI4("PosChange"); break;
    default: entry += "unknown " + std::to_string(id);
    }
    log_.push_back(entry);
    // The hook runs after the entry is logged, so it sees its own event already in the log.
    if (action) action(id);
    return S_OK;
}

void* EventSink::FindInterface(const IID& iid) {
    // The events interface is answered with the same IDispatch, so the connection point's query
    // for DIID__IKVDPlayerCtrlEvents gets this sink.
    if (iid == IID_IDispatch || iid == pellorin::DIID__IKVDPlayerCtrlEvents) return static_cast<IDispatch*>(this);
    return nullptr;
}

// ---- TestSite --------------------------------------------------------------

TestSite* TestSite::Make(ui::Window window, ui::Rect position) {
    IOleClientSite* site = nullptr;
    EXPECT_EQ(CreateComObject<TestSite>(nullptr, IID_IOleClientSite, reinterpret_cast<void**>(&site), window,
                                        position),
              S_OK);
    return static_cast<TestSite*>(site);
}

TestSite::TestSite(IUnknown* outer, ui::Window window, ui::Rect position)
    : ObjectRoot(outer), window_(window), position_(position) {}

HRESULT TestSite::GetWindow(ui::Window* window) {
    *window = window_;
    return S_OK;
}

// Notices are appended in call order, so a test can compare the sequence of activation steps.
// refuseActivation makes this answer S_FALSE.
HRESULT TestSite::CanInPlaceActivate() {
    notices.push_back("CanInPlaceActivate");
    return refuseActivation ? S_FALSE : S_OK;
}

HRESULT TestSite::OnInPlaceActivate() {
    notices.push_back("OnInPlaceActivate");
    return S_OK;
}

HRESULT TestSite::OnUIActivate() {
    notices.push_back("OnUIActivate");
    return S_OK;
}

// No frame or document window is given. The position and the clip both equal the rect passed to
// Make, and the frame window is the test window.
HRESULT TestSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, ui::Rect* position,
                                   ui::Rect* clip, OLEINPLACEFRAMEINFO* info) {
    *frame = nullptr;
    *document = nullptr;
    *position = position_;
    *clip = position_;
    info->fMDIApp = false;
    info->hwndFrame = window_;
    return S_OK;
}

HRESULT TestSite::OnUIDeactivate(bool) {
    notices.push_back("OnUIDeactivate");
    return S_OK;
}

HRESULT TestSite::OnInPlaceDeactivate() {
    notices.push_back("OnInPlaceDeactivate");
    return S_OK;
}

void* TestSite::FindInterface(const IID& iid) {
    if (iid == IID_IOleClientSite) return static_cast<IOleClientSite*>(this);
    // Requests for IOleWindow get the IOleInPlaceSite pointer, whose GetWindow serves both.
    if (iid == IID_IOleInPlaceSite || iid == IID_IOleWindow) return static_cast<IOleInPlaceSite*>(this);
    return nullptr;
}

// ---- ActiveControlTest ------------------------------------------------------

void ActiveControlTest::MakeEngine() {
    // Order matters here: the site is set and the page sink advised before Activate calls DoVerb.
    ASSERT_EQ(pellorin::CreateKVDPlayerCtrl(nullptr, pellorin::IID_IKVDPlayerCtrl, control_.PutVoid()), S_OK);
    site_ = TestSite::Make(window_, ui::Rect::FromSize(0, 0, kWindowWidth, kWindowHeight));
    // Attach takes over Make's reference without adding one; site_ stays a raw pointer, valid
    // while siteReference_ holds it.
    siteReference_ = ComPtr<IOleClientSite>::Attach(static_cast<IOleClientSite*>(site_));
    ComPtr<IOleObject> ole;
    ASSERT_EQ(control_.As(IID_IOleObject, ole), S_OK);
    ASSERT_EQ(ole->SetClientSite(siteReference_.Get()), S_OK);
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(control_.As(IID_IConnectionPointContainer, container), S_OK);
    ASSERT_EQ(container->FindConnectionPoint(pellorin::DIID__IKVDPlayerCtrlEvents, point_.Put()), S_OK);
    page_ = ComPtr<EventSink>::Attach(AdviseSink("page"));
    Activate();
}

void ActiveControlTest::Activate() {
    ComPtr<IOleObject> ole;
    ASSERT_EQ(control_.As(IID_IOleObject, ole), S_OK);
    ASSERT_EQ(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, 0, window_, nullptr), S_OK);
    // The engine is read from the control window after DoVerb and must be non-null.
    engine_ = Control().controlWindow().engine();
    ASSERT_NE(engine_, nullptr);
    PumpMessages();
}

EventSink* ActiveControlTest::AdviseSink(const std::string& name, uint32_t* cookie) {
    EventSink* sink = EventSink::Make(name, log_);
    uint32_t connection = 0;
    EXPECT_EQ(point_->Advise(static_cast<IDispatch*>(sink), &connection), S_OK);
    // The cookie is optional, for a later Unadvise.
    if (cookie) *cookie = connection;
    return sink;
}

void ActiveControlTest::LetGoOfControl() {
    time_.FreeRun(true);  // the run's thread must be able to leave
    engine_.reset();
    point_.Reset();
    control_.Reset();
}

// Frees time first, then closes the control with OLECLOSE_NOSAVE and clears its site before the
// pointers are released, so the control no longer holds the site or the sinks when the counts are
// checked.
void ActiveControlTest::TearDown() {
    time_.FreeRun();
    engine_.reset();
    if (control_) {
        ComPtr<IOleObject> ole;
        if (Succeeded(control_.As(IID_IOleObject, ole))) {
            ole->Close(OLECLOSE_NOSAVE);
            ole->SetClientSite(nullptr);
        }
    }
    point_.Reset();
    control_.Reset();
    page_.Reset();
    siteReference_.Reset();
    PlayerTest::TearDown();
    // Both counts must be zero once every reference here is dropped; a control or sink still alive
    // fails the test.
    EXPECT_EQ(pellorin::PellorinModule().Objects(), 0);
    EXPECT_EQ(EventSink::Live().Objects(), 0);
}

}  // namespace pellorintest
