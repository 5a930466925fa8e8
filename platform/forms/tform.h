#pragma once
// TForm: a top-level window. Its Left, Top, Width and Height are its client
// area on the screen (the frame, if any, is the window manager's).
// Publishes ActiveControl, BorderStyle, Caption (a wide text), ClientHeight,
// ClientWidth, HelpFile (an 8-bit text), OnClose, OnCreate, OnDestroy and
// Position. Made with Create or CreateOwned (and the application's
// CreateForm), a form runs OnCreate inside AfterConstruction, and hides and
// runs OnDestroy inside BeforeDestruction; exceptions from both go to the
// application's handler and the form goes on.

#include <cstdint>
#include <string>

#include "platform/forms/enum_info.h"
#include "platform/forms/prop_value.h"
#include "platform/forms/twin_control.h"

namespace platform::forms {

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
extern const EnumInfo kFormBorderStyleNames;

// Only poScreenCenter places the form (centred on the screen each time it
// is shown); the others keep Left and Top.
enum class TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
extern const EnumInfo kPositionNames;

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    static const ClassInfo& StaticClassInfo();
    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }

    void AfterConstruction() override;
    void BeforeDestruction() override;

    const std::string& Caption() const { return GetCaption(); }
    void SetCaption(std::string caption) { TControl::SetCaption(std::move(caption)); }
    const std::string& HelpFile() const { return helpFile_; }
    void SetHelpFile(std::string helpFile) { helpFile_ = std::move(helpFile); }
    TWinControl* ActiveControl() const { return activeControl_; }
    void SetActiveControl(TWinControl* control) { activeControl_ = control; }
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle style);
    TPosition Position() const { return position_; }
    void SetPosition(TPosition position) { position_ = position; }
    int32_t ClientWidth() const { return Width(); }
    void SetClientWidth(int32_t width) { SetWidth(width); }
    int32_t ClientHeight() const { return Height(); }
    void SetClientHeight(int32_t height) { SetHeight(height); }

    // Making the form visible makes its peers first and places it.
    void SetVisible(bool visible) override;
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Restores the window when it is minimised and raises it above the
    // others; nothing before it is first shown.
    void BringToFront();
    // OnClose, then: the application's main form ends the application's
    // loop, any other form hides.
    void Close();

    NotifyEvent OnCreate;
    NotifyEvent OnDestroy;
    NotifyEvent OnClose;

    void Notification(TComponent* component, TOperation operation) override;

protected:
    // Gives the form the name of its design, made unique among its owner's
    // components as a second form of one design needs ("ProgressForm_1").
    void SetDesignName(const std::string& name);

    PeerKind Kind() const override { return PeerKind::Form; }
    void FillPeerState(PeerState& state) const override;

private:
    void RunHandler(const NotifyEvent& handler);

    std::string helpFile_;
    TWinControl* activeControl_ = nullptr;
    TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
    TPosition position_ = TPosition::poDesigned;
};

}  // namespace platform::forms
