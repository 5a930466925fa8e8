/*
 * Holds its children as a list of raw pointers. Inserting a child sets its parent and appends it;
 * removing erases it and clears the parent. Peer creation and destruction, font changes and
 * alClient layout all walk that list.
 */
#include "platform/forms/twin_control.h"

#include <algorithm>

namespace platform::forms {

TWinControl::~TWinControl() {
    // Children are freed from last to first, each taken off the list and unparented before Free.
    while (!controls_.empty()) {
        TControl* last = controls_.back();
        controls_.pop_back();
        last->parent_ = nullptr;
        Free(last);
    }
}

const ClassInfo& TWinControl::StaticClassInfo() {
    static const ClassInfo info("TWinControl", &TControl::StaticClassInfo(), {});
    return info;
}

void TWinControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    TControl::SetBounds(left, top, width, height);
    // Realigns after every bounds change, so alClient children follow the new size.
    Realign();
}

void TWinControl::CreatePeer(const FormPeerEvents& events) {
    if (Peer() != nullptr) return;
    TControl::CreatePeer(events);
    for (TControl* control : controls_) control->CreatePeer();
}

void TWinControl::DestroyPeer() {
    // Destroys peers in reverse order, the children's before the container's own.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) (*it)->DestroyPeer();
    TControl::DestroyPeer();
}

void TWinControl::FontChanged() {
    TControl::FontChanged();
    for (TControl* control : controls_) control->ParentFontChanged();
}

void TWinControl::Realign() {
    for (TControl* control : controls_) {
        // An alClient child fills the whole client area: 0,0 to Width by Height in the container's
        // own coordinates.
        if (control->Align() == TAlign::alClient) control->SetBounds(0, 0, Width(), Height());
    }
}

void TWinControl::InsertControl(TControl* control) {
    control->parent_ = this;
    controls_.push_back(control);
}

void TWinControl::RemoveControl(TControl* control) {
    std::erase(controls_, control);
    control->parent_ = nullptr;
}

}  // namespace platform::forms
