/*
 * Keeps a control's bounds, visibility, hint, caption, colour, font and action, and mirrors them
 * onto a back-end peer: each setter that changes a shown value stores it and calls UpdatePeer,
 * which builds the whole PeerState through the virtual FillPeerState and hands it to the peer if
 * one exists. SetParent moves the control between parents and makes its peer once the parent has
 * one. The font's OnChange feeds FontChanged, which clears ParentFont unless the change came from
 * following the parent.
 */
#include "platform/forms/tcontrol.h"

#include <algorithm>
#include <cstdlib>

#include "platform/forms/forms_backend.h"
#include "platform/forms/property_builders.h"
#include "platform/forms/twin_control.h"

namespace platform::forms {

// Names in TAlign order, so a name's index is the enum's value.
const EnumInfo kAlignNames{"TAlign", {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"}};

TControl::TControl(TComponent* owner) : TComponent(owner) {
    // The lambda captures this; the font is a member freed with the control, so the callback
    // cannot outlive it.
    font_->OnChange = [this] { FontChanged(); };
}

TControl::~TControl() {
    // Leaves the parent's list so the parent keeps no pointer to a freed control, then drops the
    // peer.
    if (parent_ != nullptr) parent_->RemoveControl(this);
    DestroyPeer();
}

const ClassInfo& TControl::StaticClassInfo() {
    static const ClassInfo info(
        "TControl", &TComponent::StaticClassInfo(),
        {
            AccessorProperty<TControl>("Action", PropKind::Object, &TControl::Action, &TControl::SetAction),
            AccessorProperty<TControl>("Align", PropKind::Enumeration, &TControl::Align, &TControl::SetAlign,
                                       &kAlignNames),
            AccessorProperty<TControl>("Color", PropKind::Integer, &TControl::Color, &TControl::SetColor),
            AccessorProperty<TControl>(
                "Font", PropKind::Object, [](const TControl& c) { return const_cast<TFont*>(&c.Font()); },
                [](TControl& c, TFont* font) { c.SetFont(font); }),
            AccessorProperty<TControl>("Height", PropKind::Integer, &TControl::Height, &TControl::SetHeight),
            AccessorProperty<TControl>("Hint", PropKind::WideString, &TControl::Hint,
                                       [](TControl& c, std::string hint) { c.SetHint(std::move(hint)); }),
            AccessorProperty<TControl>("Left", PropKind::Integer, &TControl::Left, &TControl::SetLeft),
            AccessorProperty<TControl>("ParentFont", PropKind::Enumeration, &TControl::ParentFont,
                                       &TControl::SetParentFont, &kBooleanNames),
            AccessorProperty<TControl>("Top", PropKind::Integer, &TControl::Top, &TControl::SetTop),
            AccessorProperty<TControl>("Visible", PropKind::Enumeration, &TControl::Visible,
                                       [](TControl& c, bool visible) { c.SetVisible(visible); }, &kBooleanNames),
            AccessorProperty<TControl>("Width", PropKind::Integer, &TControl::Width, &TControl::SetWidth),
        });
    return info;
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) return;
    if (parent_ != nullptr) {
        parent_->RemoveControl(this);
        // The old peer sits under the old parent's peer, so it is dropped here and a new one is
        // made below under the new parent.
        DestroyPeer();
    }
    // A null parent leaves the control detached and without a peer.
    if (parent == nullptr) return;
    parent->InsertControl(this);
    // Takes the new parent's font at once when ParentFont is set.
    if (parentFont_) ParentFontChanged();
    // Only alClient depends on the parent's area, so only it asks the parent to realign.
    if (align_ == TAlign::alClient) parent->Realign();
    // Made only when the new parent already shows; otherwise it waits for the parent's peer.
    if (parent->Peer() != nullptr) CreatePeer();
}

void TControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    const TRect bounds = TRect::FromSize(left, top, width, height);
    // An equal rectangle returns early, so SetLeft and the like with an unchanged value send
    // nothing to the peer.
    if (bounds == bounds_) return;
    bounds_ = bounds;
    UpdatePeer();
}

void TControl::SetAlign(TAlign align) {
    if (align == align_) return;
    align_ = align;
    // The alignment takes effect only through the parent's Realign; without a parent it is just
    // stored.
    if (parent_ != nullptr) parent_->Realign();
}

void TControl::SetVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    UpdatePeer();
}

void TControl::SetHint(std::string hint) {
    if (hint == hint_) return;
    hint_ = std::move(hint);
    UpdatePeer();
}

void TControl::SetColor(TColor color) {
    if (color == color_) return;
    color_ = color;
    UpdatePeer();
}

void TControl::SetFont(const TFont* font) {
    // Copies rather than keeping the pointer, so the caller still owns its font; Assign fires
    // OnChange, and FontChanged then clears ParentFont.
    if (font != nullptr) font_->Assign(*font);
}

void TControl::SetParentFont(bool parentFont) {
    if (parentFont == parentFont_) return;
    parentFont_ = parentFont;
    // Turning it off keeps the current font; turning it on copies the parent's at once.
    if (parentFont_) ParentFontChanged();
}

void TControl::SetCaption(std::string caption) {
    if (caption == caption_) return;
    caption_ = std::move(caption);
    UpdatePeer();
}

void TControl::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    // Drops the action pointer when that component leaves the tree, so the control keeps no
    // pointer to it.
    if (operation == TOperation::opRemove && component == action_) action_ = nullptr;
}

void TControl::FillPeerState(PeerState& state) const {
    state.bounds = bounds_;
    state.visible = visible_;
    state.text = caption_;
    state.font = PeerFontOf(*font_);
    state.background = ColorToRgb(color_);
}

void TControl::UpdatePeer() {
    // Before the control shows there is nothing to update; the full state is sent when the peer is
    // made.
    if (peer_ == nullptr) return;
    PeerState state;
    FillPeerState(state);
    peer_->Apply(state);
}

void TControl::CreatePeer(const FormPeerEvents& events) {
    if (peer_ != nullptr) return;
    ControlPeer* parentPeer = parent_ != nullptr ? parent_->Peer() : nullptr;
    // A control shows inside its parent's peer, or not at all.
    if (parentPeer == nullptr && Kind() != PeerKind::Form) return;
    peer_ = CurrentFormsBackend().CreatePeer(Kind(), parentPeer, events);
    // A new peer gets the current state at once.
    UpdatePeer();
}

// Resetting frees the peer; later UpdatePeer calls do nothing until CreatePeer runs again.
void TControl::DestroyPeer() { peer_.reset(); }

void TControl::ParentFontChanged() {
    if (!parentFont_ || parent_ == nullptr) return;
    // A font taken from the parent keeps ParentFont set.
    followingParent_ = true;
    font_->Assign(parent_->Font());
    followingParent_ = false;
}

void TControl::FontChanged() {
    // Any font change not made by ParentFontChanged counts as the control's own and stops it
    // following the parent.
    if (!followingParent_) parentFont_ = false;
    UpdatePeer();
}

PeerFont PeerFontOf(const TFont& font) {
    PeerFont peerFont;
    peerFont.name = font.Name();
    // Both signs mean about the same size: a cell height only adds the
    // leading, which a back end's font size leaves out anyway. Whatever
    // set the height, no back end is asked for more than kMaxFontPixels.
    peerFont.pixelHeight =
        static_cast<int32_t>(std::min<int64_t>(std::llabs(static_cast<int64_t>(font.Height())), kMaxFontPixels));
    // Each style bit maps to its own flag: fsBold|fsItalic (3) sets bold and italic only.
    peerFont.bold = (font.Style() & fsBold) != 0;
    peerFont.italic = (font.Style() & fsItalic) != 0;
    peerFont.underline = (font.Style() & fsUnderline) != 0;
    peerFont.strikeOut = (font.Style() & fsStrikeOut) != 0;
    peerFont.color = ColorToRgb(font.Color());
    return peerFont;
}

}  // namespace platform::forms
