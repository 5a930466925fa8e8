#pragma once
// IOleObject (the control's face to its container), IOleClientSite (the
// container's face to the control) and IAdviseSink (the container's view
// notices). Only the methods in-place activation of a control uses are
// declared. Numbers keep the platform's values; extents are HIMETRIC
// (0.01 mm).

#include <cstdint>

#include "platform/com/unknown.h"
#include "platform/ui/geometry.h"
#include "platform/ui/window.h"

namespace platform::com {

class IOleClientSite;

// Verbs of DoVerb.
inline constexpr int32_t OLEIVERB_PRIMARY = 0;
inline constexpr int32_t OLEIVERB_SHOW = -1;
inline constexpr int32_t OLEIVERB_OPEN = -2;
inline constexpr int32_t OLEIVERB_HIDE = -3;
inline constexpr int32_t OLEIVERB_UIACTIVATE = -4;
inline constexpr int32_t OLEIVERB_INPLACEACTIVATE = -5;
// Close options.
inline constexpr uint32_t OLECLOSE_SAVEIFDIRTY = 0;
inline constexpr uint32_t OLECLOSE_NOSAVE = 1;
inline constexpr uint32_t OLECLOSE_PROMPTSAVE = 2;
// Drawing aspects.
inline constexpr uint32_t DVASPECT_CONTENT = 1;
// Miscellaneous status bits (GetMiscStatus).
inline constexpr uint32_t OLEMISC_RECOMPOSEONRESIZE = 0x1;
inline constexpr uint32_t OLEMISC_CANTLINKINSIDE = 0x10;
inline constexpr uint32_t OLEMISC_INSIDEOUT = 0x80;
inline constexpr uint32_t OLEMISC_ACTIVATEWHENVISIBLE = 0x100;
inline constexpr uint32_t OLEMISC_SETCLIENTSITEFIRST = 0x20000;

// {0000010F-0000-0000-C000-000000000046}
inline constexpr IID IID_IAdviseSink{0x0000010F, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00000112-0000-0000-C000-000000000046}
inline constexpr IID IID_IOleObject{0x00000112, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00000118-0000-0000-C000-000000000046}
inline constexpr IID IID_IOleClientSite{0x00000118, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class IAdviseSink : public IUnknown {
public:
    // The object's picture changed.
    virtual void OnViewChange(uint32_t aspect, int32_t index) = 0;
    // The object closed.
    virtual void OnClose() = 0;

protected:
    ~IAdviseSink() = default;
};

class IOleObject : public IUnknown {
public:
    // The container's site (null: the container lets go of the object).
    virtual HRESULT SetClientSite(IOleClientSite* site) = 0;
    virtual HRESULT GetClientSite(IOleClientSite** site) = 0;
    virtual HRESULT SetHostNames(const char16_t* application, const char16_t* document) = 0;
    // Deactivates and lets go of the site's window.
    virtual HRESULT Close(uint32_t saveOption) = 0;
    // OLEIVERB_*: OLEIVERB_INPLACEACTIVATE (and SHOW, UIACTIVATE, PRIMARY)
    // activate in place in `parent` at `position`; others may be
    // OLEOBJ_E_INVALIDVERB. `site` may be null (the one set before).
    virtual HRESULT DoVerb(int32_t verb, IOleClientSite* site, int32_t index, ui::Window parent,
                           const ui::Rect* position) = 0;
    virtual HRESULT Update() = 0;
    virtual HRESULT IsUpToDate() = 0;
    virtual HRESULT GetUserClassID(CLSID* clsid) = 0;
    // HIMETRIC.
    virtual HRESULT SetExtent(uint32_t aspect, const ui::Size* size) = 0;
    virtual HRESULT GetExtent(uint32_t aspect, ui::Size* size) = 0;
    virtual HRESULT Advise(IAdviseSink* sink, uint32_t* connection) = 0;
    virtual HRESULT Unadvise(uint32_t connection) = 0;
    virtual HRESULT GetMiscStatus(uint32_t aspect, uint32_t* status) = 0;

protected:
    ~IOleObject() = default;
};

class IOleClientSite : public IUnknown {
public:
    virtual HRESULT SaveObject() = 0;
    // The container shows the object (scrolls it into view).
    virtual HRESULT ShowObject() = 0;
    virtual HRESULT OnShowWindow(bool show) = 0;
    virtual HRESULT RequestNewObjectLayout() = 0;

protected:
    ~IOleClientSite() = default;
};

}  // namespace platform::com
