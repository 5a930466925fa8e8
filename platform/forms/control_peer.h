#pragma once
// ControlPeer: what a back end shows for one control. The component model
// decides everything (placement, texts, fonts, colours, values) and hands
// each peer the whole description whenever it changes; the peer only makes
// the screen match it. Peers are made and freed by their control, parents
// before children, children freed first.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/forms/colors.h"
#include "platform/forms/trect.h"

namespace platform::forms {

enum class PeerKind {
    Form,         // a top-level window
    Panel,        // a container with a background colour
    Label,        // one line of text on its parent's background
    ProgressBar,  // a bar filled to position / (maximum - minimum), its text drawn over it
    Browser,      // an empty slot that the web stand-in fills
    ListView,     // a list in report style: a header of captioned columns
};

struct PeerFont {
    std::string name;
    int32_t pixelHeight = 11;  // character height in pixels
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    Rgb color;
    bool operator==(const PeerFont&) const = default;
};

struct PeerColumn {
    std::string caption;
    int32_t width = 0;  // pixels
    bool operator==(const PeerColumn&) const = default;
};

struct PeerState {
    TRect bounds;  // a form: its client area on the screen; others: in the parent's client area
    bool visible = false;
    std::string text;  // a form's title, a panel's or label's caption, a bar's text
    PeerFont font;
    Rgb background;
    int32_t position = 0;  // progress bar
    int32_t minimum = 0;
    int32_t maximum = 100;
    bool borderless = false;  // a form without frame and title bar
    std::vector<PeerColumn> columns;  // list view
    bool operator==(const PeerState&) const = default;
};

// What a form's peer reports back; the model's handlers are guarded.
struct FormPeerEvents {
    std::function<void()> closeRequested;  // the user asks to close the window
    std::function<void()> activated;       // the window got the keyboard
};

class ControlPeer {
public:
    virtual ~ControlPeer() = default;
    virtual void Apply(const PeerState& state) = 0;
    // A form: restores the window when it is minimised and raises it above
    // the others. Other controls ignore it.
    virtual void Present() {}
    // The back end's own object for this control (a GtkWidget* on GTK), for
    // other stand-ins that put their views into it; null headless.
    virtual void* NativeHandle() { return nullptr; }
};

}  // namespace platform::forms
