#pragma once
// In-place activation: the control's IOleWindow, IOleInPlaceObject(Windowless)
// and IOleInPlaceActiveObject, and the container's IOleInPlaceSite with the
// frame and document windows it hands out. Activation, as the control does
// it:
//   site->CanInPlaceActivate()            S_OK to go on
//   site->OnInPlaceActivate()
//   site->GetWindow(&parent)              the window the control's is a child of
//   site->GetWindowContext(...)           position and clip rectangles
//   ... the control creates its window at the position ...
// and on deactivation site->OnInPlaceDeactivate() after the window is gone.
// Numbers keep the platform's values.

#include <cstdint>

#include "platform/com/unknown.h"
#include "platform/ui/geometry.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"

namespace platform::ui {
struct Message;
}

namespace platform::com {

class IOleInPlaceActiveObject;

// {00000114-0000-0000-C000-000000000046}
inline constexpr IID IID_IOleWindow{0x00000114, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00000113-0000-0000-C000-000000000046}
inline constexpr IID IID_IOleInPlaceObject{0x00000113, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {1C2056CC-5EF4-101B-8BC8-00AA003E3B29}
inline constexpr IID IID_IOleInPlaceObjectWindowless{
    0x1C2056CC, 0x5EF4, 0x101B, {0x8B, 0xC8, 0x00, 0xAA, 0x00, 0x3E, 0x3B, 0x29}};
// {00000117-0000-0000-C000-000000000046}
inline constexpr IID IID_IOleInPlaceActiveObject{
    0x00000117, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00000115-0000-0000-C000-000000000046}
inline constexpr IID IID_IOleInPlaceUIWindow{0x00000115, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00000116-0000-0000-C000-000000000046}
inline constexpr IID IID_IOleInPlaceFrame{0x00000116, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00000119-0000-0000-C000-000000000046}
inline constexpr IID IID_IOleInPlaceSite{0x00000119, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class IOleWindow : public IUnknown {
public:
    // The object's (or site's) window; E_FAIL while it has none.
    virtual HRESULT GetWindow(ui::Window* window) = 0;
    virtual HRESULT ContextSensitiveHelp(bool enter) = 0;

protected:
    ~IOleWindow() = default;
};

class IOleInPlaceObject : public IOleWindow {
public:
    // Destroys the in-place window; the site hears OnInPlaceDeactivate.
    virtual HRESULT InPlaceDeactivate() = 0;
    virtual HRESULT UIDeactivate() = 0;
    // The control's window moves to `position` (in the parent), clipped.
    virtual HRESULT SetObjectRects(const ui::Rect* position, const ui::Rect* clip) = 0;
    virtual HRESULT ReactivateAndUndo() = 0;

protected:
    ~IOleInPlaceObject() = default;
};

class IOleInPlaceObjectWindowless : public IOleInPlaceObject {
public:
    // A message for a windowless object; S_FALSE when not handled.
    virtual HRESULT OnWindowMessage(uint32_t message, ui::WParam wParam, ui::LParam lParam,
                                    ui::LResult* result) = 0;

protected:
    ~IOleInPlaceObjectWindowless() = default;
};

class IOleInPlaceActiveObject : public IOleWindow {
public:
    // S_OK when the object used the keystroke, S_FALSE otherwise.
    virtual HRESULT TranslateAccelerator(const ui::Message* message) = 0;
    virtual HRESULT OnFrameWindowActivate(bool activate) = 0;
    virtual HRESULT OnDocWindowActivate(bool activate) = 0;
    virtual HRESULT ResizeBorder(const ui::Rect* border, bool frameWindow) = 0;
    virtual HRESULT EnableModeless(bool enable) = 0;

protected:
    ~IOleInPlaceActiveObject() = default;
};

class IOleInPlaceUIWindow : public IOleWindow {
public:
    virtual HRESULT SetActiveObject(IOleInPlaceActiveObject* object, const char16_t* name) = 0;

protected:
    ~IOleInPlaceUIWindow() = default;
};

class IOleInPlaceFrame : public IOleInPlaceUIWindow {
protected:
    ~IOleInPlaceFrame() = default;
};

// What GetWindowContext says about the frame (the subset read).
struct OLEINPLACEFRAMEINFO {
    uint32_t cb = sizeof(OLEINPLACEFRAMEINFO);
    bool fMDIApp = false;
    ui::Window hwndFrame = ui::Window::None;
};

class IOleInPlaceSite : public IOleWindow {
public:
    // S_OK: the object may activate in place; S_FALSE: it may not.
    virtual HRESULT CanInPlaceActivate() = 0;
    virtual HRESULT OnInPlaceActivate() = 0;
    virtual HRESULT OnUIActivate() = 0;
    // The frame and document windows (each may come back null), the
    // object's position in the site's window and its clip rectangle.
    virtual HRESULT GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                     ui::Rect* position, ui::Rect* clip, OLEINPLACEFRAMEINFO* frameInfo) = 0;
    virtual HRESULT Scroll(ui::Size extent) = 0;
    virtual HRESULT OnUIDeactivate(bool undoable) = 0;
    virtual HRESULT OnInPlaceDeactivate() = 0;
    virtual HRESULT DiscardUndoState() = 0;
    virtual HRESULT DeactivateAndUndo() = 0;
    virtual HRESULT OnPosRectChange(const ui::Rect* position) = 0;

protected:
    ~IOleInPlaceSite() = default;
};

}  // namespace platform::com
