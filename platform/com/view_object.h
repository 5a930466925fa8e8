#pragma once
// IViewObject, IViewObject2 and IViewObjectEx: drawing a control into a
// container's surface, its extent and hit testing. Numbers keep the
// platform's values; extents are HIMETRIC.

#include <cstdint>

#include "platform/com/ole_object.h"
#include "platform/ui/geometry.h"

namespace platform::ui {
class DeviceContext;
}

namespace platform::com {

// {0000010D-0000-0000-C000-000000000046}
inline constexpr IID IID_IViewObject{0x0000010D, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00000127-0000-0000-C000-000000000046}
inline constexpr IID IID_IViewObject2{0x00000127, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {3AF24292-0C96-11CE-A0CF-00AA00600AB8}
inline constexpr IID IID_IViewObjectEx{0x3AF24292, 0x0C96, 0x11CE, {0xA0, 0xCF, 0x00, 0xAA, 0x00, 0x60, 0x0A, 0xB8}};

inline constexpr uint32_t VIEWSTATUS_OPAQUE = 0x1;
inline constexpr uint32_t VIEWSTATUS_SOLIDBKGND = 0x2;
inline constexpr uint32_t HITRESULT_OUTSIDE = 0;
inline constexpr uint32_t HITRESULT_HIT = 3;

class IViewObject : public IUnknown {
public:
    // Draws the `aspect` (DVASPECT_CONTENT) into `target` within `bounds`.
    virtual HRESULT Draw(uint32_t aspect, int32_t index, ui::DeviceContext* target, const ui::Rect* bounds) = 0;
    virtual HRESULT SetAdvise(uint32_t aspects, uint32_t flags, IAdviseSink* sink) = 0;
    virtual HRESULT GetAdvise(uint32_t* aspects, uint32_t* flags, IAdviseSink** sink) = 0;

protected:
    ~IViewObject() = default;
};

class IViewObject2 : public IViewObject {
public:
    virtual HRESULT GetExtent(uint32_t aspect, int32_t index, ui::Size* size) = 0;

protected:
    ~IViewObject2() = default;
};

class IViewObjectEx : public IViewObject2 {
public:
    virtual HRESULT GetRect(uint32_t aspect, ui::Rect* rect) = 0;
    // VIEWSTATUS_* bits.
    virtual HRESULT GetViewStatus(uint32_t* status) = 0;
    // HITRESULT_* for `point` in an object drawn at `bounds`.
    virtual HRESULT QueryHitPoint(uint32_t aspect, const ui::Rect* bounds, ui::Point point, int32_t closeHint,
                                  uint32_t* hitResult) = 0;
    virtual HRESULT QueryHitRect(uint32_t aspect, const ui::Rect* bounds, const ui::Rect* location,
                                 int32_t closeHint, uint32_t* hitResult) = 0;

protected:
    ~IViewObjectEx() = default;
};

}  // namespace platform::com
