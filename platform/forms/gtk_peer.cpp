/*
 * Backs one control with GTK widgets. The constructor builds a tree per PeerKind: outer_ is the
 * owned top widget, fixed_ the GtkFixed that children are put into at pixel positions, and text_,
 * bar_ and list_ are the parts that take text, progress and columns. Apply pushes a PeerState into
 * these widgets only when it changed, placing forms through ApplyForm and other controls through
 * Place, then styling through SetCss. It also marks the top-level form as awaiting paint. Forms
 * register with the back end, whose ProcessMessages waits on AwaitingPaint, and their draw, delete
 * and focus signals are forwarded to Painted and the FormPeerEvents.
 */
#include "platform/forms/gtk_peer.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>

#include "platform/forms/gtk_forms_backend.h"

namespace platform::forms {
namespace {

// The fill of a progress bar and its trough, as the classic desktop drew
// them.
constexpr const char* kBarCss =
    "progressbar, progressbar trough { min-height: 15px; min-width: 1px; padding: 0; margin: 0; }"
    "progressbar trough { background-color: rgb(255,255,255); background-image: none;"
    " border: 1px solid rgb(160,160,160); border-radius: 0; }"
    "progressbar progress { background-color: rgb(51,153,255); background-image: none; border: none;"
    " border-radius: 0; margin: 0; min-height: 15px; }";

// Example: red 51, green 153, blue 255 gives rgb(51,153,255).
std::string CssColor(const Rgb& color) {
    char text[32];
    std::snprintf(text, sizeof text, "rgb(%u,%u,%u)", color.red, color.green, color.blue);
    return text;
}

// A font name as a CSS string: quotes and backslashes escaped, control
// characters left out (the name may come from a language file).
std::string CssString(const std::string& text) {
    // Example: a name He said "x" followed by a tab becomes "He said \"x\"", with the tab dropped.
    std::string quoted = "\"";
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) continue;
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::string CssFont(const PeerFont& font) {
    std::string css = "font-family: " + CssString(font.name) + "; font-size: " + std::to_string(font.pixelHeight) +
                      "px; font-weight: " + (font.bold ? "bold" : "normal") +
                      "; font-style: " + (font.italic ? "italic" : "normal") + "; color: " + CssColor(font.color) +
                      "; text-decoration-line: ";
    // Both flags give "underline line-through;", strike-out alone gives "line-through;".
    if (!font.underline && !font.strikeOut) return css + "none;";
    return css + (font.underline ? "underline " : "") + (font.strikeOut ? "line-through" : "") + ";";
}

// Gives `widget` its own CSS, replacing what `provider` held.
void SetCss(GtkWidget* widget, GtkCssProvider*& provider, std::string& current, const std::string& css) {
    // Comparing with the text loaded last avoids reparsing CSS on every Apply; a null widget is
    // left unstyled.
    if (widget == nullptr || css == current) return;
    // One provider per widget, added once at application priority so it overrides the theme; later
    // calls only reload its data.
    if (provider == nullptr) {
        provider = gtk_css_provider_new();
        gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(provider),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
    current = css;
}

GtkWidget* Keep(GtkWidget* widget) {
    // Sinks the floating reference so the peer owns one; the destructor's destroy and unref pair
    // relies on it.
    g_object_ref_sink(widget);
    return widget;
}

gboolean OnDraw(GtkWidget*, cairo_t*, gpointer peer) {
    // Connected after the default handler, so the report follows the window's own drawing.
    static_cast<GtkPeer*>(peer)->Painted();
    return FALSE;
}

// Returning TRUE keeps GTK from destroying the window itself.
gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer peer) {
    static_cast<GtkPeer*>(peer)->CloseRequested();
    return TRUE;  // the model decides whether the window goes
}

gboolean OnFocusIn(GtkWidget*, GdkEvent*, gpointer peer) {
    static_cast<GtkPeer*>(peer)->Activated();
    return FALSE;
}

}  // namespace

GtkPeer::GtkPeer(GtkFormsBackend& backend, PeerKind kind, GtkPeer* parent, FormPeerEvents events)
    : backend_(backend), kind_(kind), parent_(parent), events_(std::move(events)) {
    switch (kind) {
        case PeerKind::Form:
            // A form is a top-level window whose GtkFixed holds the child controls at their
            // designed pixels.
            outer_ = Keep(gtk_window_new(GTK_WINDOW_TOPLEVEL));
            gtk_window_set_resizable(GTK_WINDOW(outer_), FALSE);
            fixed_ = gtk_fixed_new();
            gtk_container_add(GTK_CONTAINER(outer_), fixed_);
            gtk_widget_show(fixed_);
            // Each signal carries this peer as data, which the destructor uses to disconnect them
            // all.
            g_signal_connect_after(outer_, "draw", G_CALLBACK(OnDraw), this);
            g_signal_connect(outer_, "delete-event", G_CALLBACK(OnDelete), this);
            g_signal_connect(outer_, "focus-in-event", G_CALLBACK(OnFocusIn), this);
            // Registers the form so ProcessMessages can wait for it to paint.
            backend_.AddForm(this);
            break;
        case PeerKind::Panel:
            outer_ = Keep(gtk_event_box_new());
            fixed_ = gtk_fixed_new();
            gtk_container_add(GTK_CONTAINER(outer_), fixed_);
            gtk_widget_show(fixed_);
            break;
        case PeerKind::Label:
            outer_ = Keep(gtk_label_new(""));
            // For a label the outer widget and the text widget are the same, so it gets text and
            // font CSS directly.
            text_ = outer_;
            gtk_label_set_xalign(GTK_LABEL(text_), 0.0f);
            gtk_label_set_yalign(GTK_LABEL(text_), 0.0f);
            gtk_label_set_single_line_mode(GTK_LABEL(text_), TRUE);
            // Fixed in size like the original label: a longer text is cut.
            gtk_label_set_ellipsize(GTK_LABEL(text_), PANGO_ELLIPSIZE_END);
            break;
        case PeerKind::ProgressBar:
            // The overlay lets the label sit centred over the bar; the bar and the label each keep
            // their own CSS provider (css_ and textCss_).
            outer_ = Keep(gtk_overlay_new());
            bar_ = gtk_progress_bar_new();
            gtk_container_add(GTK_CONTAINER(outer_), bar_);
            text_ = gtk_label_new("");
            gtk_widget_set_halign(text_, GTK_ALIGN_CENTER);
            gtk_widget_set_valign(text_, GTK_ALIGN_CENTER);
            gtk_overlay_add_overlay(GTK_OVERLAY(outer_), text_);
            gtk_widget_show(bar_);
            gtk_widget_show(text_);
            SetCss(bar_, css_, cssText_, kBarCss);
            break;
        case PeerKind::Browser:
            // An empty box; NativeHandle hands out this box itself rather than a fixed container.
            outer_ = Keep(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
            break;
        case PeerKind::ListView:
            outer_ = Keep(gtk_scrolled_window_new(nullptr, nullptr));
            gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(outer_), GTK_SHADOW_IN);
            {
                // An empty model: the list holds no items, but a tree view
                // without one draws its header without the captions.
                GtkListStore* rows = gtk_list_store_new(1, G_TYPE_STRING);
                list_ = gtk_tree_view_new_with_model(GTK_TREE_MODEL(rows));
                g_object_unref(rows);
            }
            gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(list_), TRUE);
            gtk_container_add(GTK_CONTAINER(outer_), list_);
            gtk_widget_show(list_);
            break;
    }
    // Children start at 0,0 and are moved by Place on their first Apply; under a parent without a
    // fixed container the widget is not put anywhere.
    if (kind != PeerKind::Form && parent_ != nullptr && parent_->fixed_ != nullptr) {
        gtk_fixed_put(GTK_FIXED(parent_->fixed_), outer_, 0, 0);
    }
}

GtkPeer::~GtkPeer() {
    if (kind_ == PeerKind::Form) backend_.RemoveForm(this);
    // Disconnected first, so signals raised while the window is being destroyed do not reach this
    // peer.
    g_signal_handlers_disconnect_by_data(outer_, this);
    gtk_widget_destroy(outer_);
    // Drops the reference taken by Keep; the destroy above removes the widget from its parent or
    // closes the window.
    g_object_unref(outer_);
    if (css_ != nullptr) g_object_unref(css_);
    if (textCss_ != nullptr) g_object_unref(textCss_);
}

// Browsers hand out their box, containers their fixed, everything else its outer widget.
void* GtkPeer::NativeHandle() { return kind_ == PeerKind::Browser ? outer_ : fixed_ != nullptr ? fixed_ : outer_; }

GtkWidget* GtkPeer::Window() const { return kind_ == PeerKind::Form ? outer_ : nullptr; }

// A hidden form never draws, so it must not count, or ProcessMessages would wait out its full
// deadline.
bool GtkPeer::AwaitingPaint() const { return awaitingPaint_ && gtk_widget_get_visible(outer_); }

void GtkPeer::CloseRequested() {
    if (events_.closeRequested) events_.closeRequested();
}

void GtkPeer::Activated() {
    if (events_.activated) events_.activated();
}

// Walks the parent chain to the root, for a control inside a form that is the form's peer.
GtkPeer* GtkPeer::TopLevel() {
    GtkPeer* peer = this;
    while (peer->parent_ != nullptr) peer = peer->parent_;
    return peer;
}

void GtkPeer::Apply(const PeerState& state) {
    // The first call always applies, even when the state equals the default one held in state_.
    if (applied_ && state == state_) return;
    applied_ = true;
    state_ = state;
    if (kind_ == PeerKind::Form) {
        ApplyForm(state);
    } else {
        Place(state);
    }
    Style(state);
    if (text_ != nullptr) gtk_label_set_text(GTK_LABEL(text_), state.text.c_str());
    if (list_ != nullptr) ApplyColumns(state.columns);
    if (bar_ != nullptr) {
        // Computed in double. Example: minimum 0, maximum 200, position 50 gives 0.25; a maximum
        // not above the minimum gives 0.
        const double range = static_cast<double>(state.maximum) - state.minimum;
        const double fraction = range > 0 ? (static_cast<double>(state.position) - state.minimum) / range : 0.0;
        gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar_), fraction);
    }
    gtk_widget_queue_draw(outer_);
    // The form is marked rather than the control, because the back end only tracks forms.
    TopLevel()->awaitingPaint_ = true;
}

void GtkPeer::Present() {
    // gtk_window_present deiconifies as well as raising; a window that is
    // not shown stays hidden.
    if (kind_ != PeerKind::Form || !gtk_widget_get_visible(outer_)) return;
    // Deiconified first, then raised and given focus.
    gtk_window_deiconify(GTK_WINDOW(outer_));
    gtk_window_present_with_time(GTK_WINDOW(outer_), GDK_CURRENT_TIME);
}

void GtkPeer::ApplyForm(const PeerState& state) {
    GtkWindow* window = GTK_WINDOW(outer_);
    gtk_window_set_title(window, state.text.c_str());
    gtk_window_set_decorated(window, state.borderless ? FALSE : TRUE);
    // The size request on the fixed sets the client area; gtk_window_resize takes only positive
    // sizes, hence at least 1.
    gtk_widget_set_size_request(fixed_, state.bounds.Width(), state.bounds.Height());
    gtk_window_resize(window, std::max(1, state.bounds.Width()), std::max(1, state.bounds.Height()));
    gtk_window_move(window, state.bounds.Left, state.bounds.Top);
    if (state.visible) {
        gtk_widget_show(outer_);
    } else {
        gtk_widget_hide(outer_);
    }
}

void GtkPeer::ApplyColumns(const std::vector<PeerColumn>& columns) {
    GtkTreeView* view = GTK_TREE_VIEW(list_);
    // Reconciles the column count before setting titles. Example: 3 columns present and 2 wanted
    // removes index 2; 1 present and 3 wanted appends 2.
    const auto count = static_cast<size_t>(gtk_tree_view_get_n_columns(view));
    for (size_t i = count; i > columns.size(); --i) {
        gtk_tree_view_remove_column(view, gtk_tree_view_get_column(view, static_cast<int>(i - 1)));
    }
    for (size_t i = count; i < columns.size(); ++i) {
        GtkTreeViewColumn* column = gtk_tree_view_column_new();
        // Fixed sizing makes the width set below the column's width.
        gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
        gtk_tree_view_append_column(view, column);
    }
    for (size_t i = 0; i < columns.size(); ++i) {
        GtkTreeViewColumn* column = gtk_tree_view_get_column(view, static_cast<int>(i));
        gtk_tree_view_column_set_title(column, columns[i].caption.c_str());
        // GTK takes no width of 0.
        gtk_tree_view_column_set_fixed_width(column, std::max(1, columns[i].width));
    }
}

void GtkPeer::Place(const PeerState& state) {
    // Positions are relative to the parent's fixed container.
    if (parent_ != nullptr && parent_->fixed_ != nullptr) {
        gtk_fixed_move(GTK_FIXED(parent_->fixed_), outer_, state.bounds.Left, state.bounds.Top);
    }
    // A negative width or height is clamped to 0.
    gtk_widget_set_size_request(outer_, std::max(0, state.bounds.Width()), std::max(0, state.bounds.Height()));
    // Height -1 leaves the bar's height to its CSS minimum of 15px while the width follows the
    // bounds.
    if (bar_ != nullptr) gtk_widget_set_size_request(bar_, std::max(0, state.bounds.Width()), -1);
    gtk_widget_set_visible(outer_, state.visible);
}

void GtkPeer::Style(const PeerState& state) {
    switch (kind_) {
        case PeerKind::Form:
            // Forms and panels take a background on their outer widget; labels and progress bars
            // take a font on their text widget.
            SetCss(outer_, css_, cssText_, "window { background-color: " + CssColor(state.background) + "; }");
            break;
        case PeerKind::Panel:
            // The "*" selector matches the event box whatever its CSS node name, and removing the
            // background image lets the colour show.
            SetCss(outer_, css_, cssText_,
                   "* { background-color: " + CssColor(state.background) + "; background-image: none; }");
            break;
        case PeerKind::Label:
            SetCss(text_, textCss_, textCssText_, "label { " + CssFont(state.font) + " }");
            break;
        case PeerKind::ProgressBar:
            SetCss(text_, textCss_, textCssText_, "label { " + CssFont(state.font) + " }");
            break;
        case PeerKind::Browser:
        // Browsers and list views are not styled.
        case PeerKind::ListView:
            break;
    }
}

}  // namespace platform::forms
