#pragma once
// TControl: a component with a place on its parent's client area, a font,
// a colour, a hint, visibility and an optional action. Publishes Action,
// Align, Color, Font, Height, Hint (a wide text), Left, ParentFont, Top,
// Visible and Width. A caption is kept here for the descendants that
// publish one.
//
// A control shows through a peer of the installed back end (control_peer.h),
// made once its parent has one (a form makes its peer when first shown)
// and given the control's whole state on every change.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/forms/colors.h"
#include "platform/forms/control_peer.h"
#include "platform/forms/enum_info.h"
#include "platform/forms/taction.h"
#include "platform/forms/tcomponent.h"
#include "platform/forms/tfont.h"

namespace platform::forms {

class TWinControl;

// Only alClient places a control (over the parent's whole client area);
// the others keep it where it is.
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
extern const EnumInfo kAlignNames;

class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    static const ClassInfo& StaticClassInfo();
    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }

    TWinControl* Parent() const { return parent_; }
    // Moves the control to the end of the new parent's controls; its peer
    // is made when the parent has one. A parent frees its controls.
    void SetParent(TWinControl* parent);

    int32_t Left() const { return bounds_.Left; }
    int32_t Top() const { return bounds_.Top; }
    int32_t Width() const { return bounds_.Width(); }
    int32_t Height() const { return bounds_.Height(); }
    void SetLeft(int32_t left) { SetBounds(left, Top(), Width(), Height()); }
    void SetTop(int32_t top) { SetBounds(Left(), top, Width(), Height()); }
    void SetWidth(int32_t width) { SetBounds(Left(), Top(), width, Height()); }
    void SetHeight(int32_t height) { SetBounds(Left(), Top(), Width(), height); }
    virtual void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
    const TRect& BoundsRect() const { return bounds_; }

    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);
    bool Visible() const { return visible_; }
    virtual void SetVisible(bool visible);
    const std::string& Hint() const { return hint_; }
    void SetHint(std::string hint);
    TAction* Action() const { return action_; }
    void SetAction(TAction* action) { action_ = action; }
    TColor Color() const { return color_; }
    void SetColor(TColor color);

    TFont& Font() { return *font_; }
    const TFont& Font() const { return *font_; }
    // Copies `font` (a null one changes nothing); the control then keeps
    // its own font.
    void SetFont(const TFont* font);
    // While set, the control follows its parent's font.
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool parentFont);

    // The back end's peer, null until the control shows. For back ends,
    // other stand-ins and tests.
    ControlPeer* Peer() const { return peer_.get(); }

    void Notification(TComponent* component, TOperation operation) override;

protected:
    const std::string& GetCaption() const { return caption_; }
    void SetCaption(std::string caption);

    virtual PeerKind Kind() const { return PeerKind::Label; }
    // The state a peer shows; descendants add theirs to the base's.
    virtual void FillPeerState(PeerState& state) const;
    // Hands the current state to the peer, when there is one.
    void UpdatePeer();

    // Makes this control's peer under its parent's (and, for a windowed
    // control, its children's); `events` for a form.
    virtual void CreatePeer(const FormPeerEvents& events = {});
    virtual void DestroyPeer();
    // The parent's font changed: follow it when ParentFont is set.
    virtual void ParentFontChanged();
    // The control's own font changed.
    virtual void FontChanged();

private:
    friend class TWinControl;

    TWinControl* parent_ = nullptr;
    TRect bounds_;
    TAlign align_ = TAlign::alNone;
    bool visible_ = true;
    std::string hint_;
    std::string caption_;
    TAction* action_ = nullptr;
    TColor color_ = clBtnFace;
    std::unique_ptr<TFont> font_ = std::make_unique<TFont>();
    bool parentFont_ = true;
    bool followingParent_ = false;
    std::unique_ptr<ControlPeer> peer_;
};

// The peer state's font for a TFont.
PeerFont PeerFontOf(const TFont& font);

}  // namespace platform::forms
