/*
 * Each form adds itself to the application when built and removes itself when destroyed. Its
 * published properties come from a static class-info table. The native peer is created the first
 * time the form is shown. Showing connects the peer's close and activation events back to Close
 * and the application, and centres the form under poScreenCenter. Hiding keeps the peer; it only
 * clears visibility and tells the application. Close then ends the application for the main form
 * and hides any other form.
 */
#include "platform/forms/tform.h"

#include "platform/forms/forms_backend.h"
#include "platform/forms/property_builders.h"
#include "platform/forms/tapplication.h"

namespace platform::forms {

const EnumInfo kFormBorderStyleNames{
    "TFormBorderStyle", {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"}};
const EnumInfo kPositionNames{"TPosition",
                              {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter",
                               "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"}};

TForm::TForm(TComponent* owner) : TWinControl(owner) {
    // Forms start hidden; no peer exists yet, so nothing is shown.
    TControl::SetVisible(false);
    // Paired with RemoveForm in the destructor, so the application's list holds the form for
    // exactly its lifetime.
    Application().AddForm(this);
}

TForm::~TForm() { Application().RemoveForm(this); }

const ClassInfo& TForm::StaticClassInfo() {
    static const ClassInfo info(
        "TForm", &TWinControl::StaticClassInfo(),
        {
            AccessorProperty<TForm>("ActiveControl", PropKind::Object, &TForm::ActiveControl, &TForm::SetActiveControl),
            AccessorProperty<TForm>("BorderStyle", PropKind::Enumeration, &TForm::BorderStyle, &TForm::SetBorderStyle,
                                    &kFormBorderStyleNames),
            AccessorProperty<TForm>("Caption", PropKind::WideString, &TForm::Caption,
                                    [](TForm& form, std::string caption) { form.SetCaption(std::move(caption)); }),
            AccessorProperty<TForm>("ClientHeight", PropKind::Integer, &TForm::ClientHeight, &TForm::SetClientHeight),
            AccessorProperty<TForm>("ClientWidth", PropKind::Integer, &TForm::ClientWidth, &TForm::SetClientWidth),
            AccessorProperty<TForm>("HelpFile", PropKind::String, &TForm::HelpFile,
                                    [](TForm& form, std::string file) { form.SetHelpFile(std::move(file)); }),
            FieldProperty("OnClose", PropKind::Method, &TForm::OnClose),
            FieldProperty("OnCreate", PropKind::Method, &TForm::OnCreate),
            FieldProperty("OnDestroy", PropKind::Method, &TForm::OnDestroy),
            AccessorProperty<TForm>("Position", PropKind::Enumeration, &TForm::Position, &TForm::SetPosition,
                                    &kPositionNames),
        });
    return info;
}

void TForm::AfterConstruction() {
    TWinControl::AfterConstruction();
    // Runs after the base class's step, and only when a handler is set, through RunHandler.
    RunHandler(OnCreate);
}

void TForm::BeforeDestruction() {
    TWinControl::BeforeDestruction();
    // Hiding first means the application gets FormHidden before OnDestroy runs; a form that is
    // already hidden makes no call.
    Hide();
    RunHandler(OnDestroy);
}

void TForm::BringToFront() {
    // Before the first Show there is no peer, so the call does nothing.
    if (Peer() != nullptr) Peer()->Present();
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
    // Setting the same style returns early, so the peer is not refreshed for nothing.
    if (style == borderStyle_) return;
    borderStyle_ = style;
    UpdatePeer();
}

void TForm::SetVisible(bool visible) {
    // A second Show on a visible form neither re-centres it nor calls FormShown again.
    if (visible == Visible()) return;
    if (!visible) {
        // The peer is kept, so the next Show reuses it and skips creating it again.
        TControl::SetVisible(false);
        Application().FormHidden(this);
        return;
    }
    if (Peer() == nullptr) {
        FormPeerEvents events;
        // The window's close request takes the same path as Close (OnClose, then end or hide),
        // wrapped in the application's Guard.
        events.closeRequested = [this] { Application().Guard([this] { Close(); }); };
        events.activated = [this] { Application().FormShown(this); };
        CreatePeer(events);
    }
    if (position_ == TPosition::poScreenCenter) {
        // Example: a screen of 0,0 to 1920x1080 and a form of 801x600 give Left (1920-801)/2 =
        // 559, since 559.5 is truncated, and Top 240.
        const TRect screen = CurrentFormsBackend().ScreenRect();
        // Each half truncated towards zero, as the platform centred.
        SetBounds(screen.Left + (screen.Width() - Width()) / 2, screen.Top + (screen.Height() - Height()) / 2,
                  Width(), Height());
    }
    TControl::SetVisible(true);
    Application().FormShown(this);
}

void TForm::Close() {
    // OnClose is called directly, not through Guard, so an exception from it reaches Close's
    // caller before the end-or-hide step.
    if (OnClose) OnClose(*this);
    if (Application().MainForm() == this) {
        Application().Terminate();
    } else {
        Hide();
    }
}

void TForm::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    // Clears the pointer when the active control is removed, so ActiveControl never returns a
    // freed control.
    if (operation == TOperation::opRemove && component == activeControl_) activeControl_ = nullptr;
}

void TForm::FillPeerState(PeerState& state) const {
    TWinControl::FillPeerState(state);
    // Only bsNone changes the peer; every other style gives the same bordered window.
    state.borderless = borderStyle_ == TFormBorderStyle::bsNone;
}

void TForm::SetDesignName(const std::string& name) {
    std::string unique = name;
    // Tries name, then name_1, name_2 and so on. It stops at the first name no other component of
    // the owner holds; a name held by this form itself also counts as free. Example: if another
    // form holds "ProgressForm", this form gets "ProgressForm_1". Without an owner the name is
    // used as given.
    for (int n = 1;; ++n) {
        const TComponent* other = Owner() != nullptr ? Owner()->FindComponent(unique) : nullptr;
        if (other == nullptr || other == this) break;
        unique = name + "_" + std::to_string(n);
    }
    SetName(unique);
}

void TForm::RunHandler(const NotifyEvent& handler) {
    // An empty handler is skipped entirely.
    if (handler) Application().Guard([&] { handler(*this); });
}

}  // namespace platform::forms
