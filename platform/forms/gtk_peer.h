#pragma once
// GtkPeer: one control on GTK (internal to the GTK back end). A form is a
// GtkWindow around a GtkFixed; a panel a GtkEventBox (for its background)
// around a GtkFixed; a label a GtkLabel; a progress bar a GtkProgressBar
// with its text on a GtkLabel laid over it (GtkOverlay); a list view a
// GtkTreeView (headers shown, one fixed-width column per column, an empty
// model)
// in a GtkScrolledWindow; the browser's slot an empty GtkBox. Every control but a form sits in its parent's GtkFixed
// at its bounds. Fonts and colours go in through a CSS provider per
// widget. A form counts as drawn once its window has painted the last
// state it was given.

#include <string>
#include <vector>

#include "platform/forms/control_peer.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkCssProvider GtkCssProvider;

namespace platform::forms {

class GtkFormsBackend;

class GtkPeer : public ControlPeer {
public:
    GtkPeer(GtkFormsBackend& backend, PeerKind kind, GtkPeer* parent, FormPeerEvents events);
    ~GtkPeer() override;
    GtkPeer(const GtkPeer&) = delete;
    GtkPeer& operator=(const GtkPeer&) = delete;

    void Apply(const PeerState& state) override;
    void Present() override;
    void* NativeHandle() override;

    // A form's window (for dialogs over it); null for other controls.
    GtkWidget* Window() const;
    // A form: shown and still waiting to paint its latest state.
    bool AwaitingPaint() const;

    // GTK signal handlers.
    void Painted() { awaitingPaint_ = false; }
    void CloseRequested();
    void Activated();

private:
    GtkPeer* TopLevel();
    void Place(const PeerState& state);
    // A list view's columns: as many as given, with their titles and widths.
    void ApplyColumns(const std::vector<PeerColumn>& columns);
    void Style(const PeerState& state);
    void ApplyForm(const PeerState& state);

    GtkFormsBackend& backend_;
    PeerKind kind_;
    GtkPeer* parent_;
    FormPeerEvents events_;
    GtkWidget* outer_ = nullptr;     // what sits in the parent's GtkFixed, or the window
    GtkWidget* fixed_ = nullptr;     // where children go
    GtkWidget* text_ = nullptr;      // a label's text, or the text over a bar
    GtkWidget* bar_ = nullptr;       // a progress bar
    GtkWidget* list_ = nullptr;      // a list view's tree view
    GtkCssProvider* css_ = nullptr;  // for outer_ (the bar for a progress bar)
    GtkCssProvider* textCss_ = nullptr;
    PeerState state_;
    std::string cssText_;
    std::string textCssText_;
    bool applied_ = false;
    bool awaitingPaint_ = false;
};

}  // namespace platform::forms
