/*
 * Runs a WebKitGTK web view as a Browser. The anonymous-namespace functions are GLib callbacks
 * that cast their user data back to the WebKitBrowser and forward to its methods. The constructor
 * wires the close script and the view's signals and packs the view. The first Navigate looks up
 * the hostable classes and, if any, builds the frames, PageControls, both page scripts and the
 * GLib pump. Control messages arrive as plain script messages, while frame-watcher messages expect
 * a reply, which is given at once or later through FrameMailboxes.
 */
#include "platform/web/webkit_browser.h"

#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/base/debug_output.h"
#include "platform/web/frame_message.h"
#include "platform/web/glib_ui_pump.h"
#include "platform/web/gtk_x11_window.h"
#include "platform/web/page_controls.h"
#include "platform/web/top_level_frames.h"

namespace platform::web {
namespace {

// Must match the handler name written literally inside kCloseScript.
constexpr const char* kCloseHandler = "kvdCloseWindow";
constexpr const char* kControlsHandler = "kvdControls";
// The frames' watchers run in a script world of their own, whose handler a
// page's scripts cannot reach.
constexpr const char* kFramesHandler = "kvdFrames";
// Both the reply handler and the watcher script are placed in this world, so the script reaches
// the handler.
constexpr const char* kControlsWorld = "kvdcontrols";
// The feature with which pages' controls follow the desktop's theme.
constexpr const char* kSystemAppearance = "UseSystemAppearance";

// Runs in the top frame before the page's own scripts. The handler is taken
// now, so a page that later replaces window.webkit still reaches us.
constexpr const char* kCloseScript =
    "(function () {"
    "  var handler = window.webkit.messageHandlers.kvdCloseWindow;"
    "  window.close = function () { handler.postMessage(''); };"
    "})();";

// Every callback is connected with `this` as its data; the destructor disconnects them all before
// the browser goes.
WebKitBrowser* Self(gpointer data) { return static_cast<WebKitBrowser*>(data); }

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer browser) {
    // Only these two load events matter; a start releases the controls, a finish reports
    // completion.
    if (event == WEBKIT_LOAD_STARTED) Self(browser)->LoadStarted();
    if (event == WEBKIT_LOAD_FINISHED) Self(browser)->LoadFinished();
}

void OnControlsMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer browser) {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    // Anything but a string is logged and dropped.
    if (!jsc_value_is_string(value)) {
        DebugOutput("web: page message dropped: not a text");
        return;
    }
    gchar* text = jsc_value_to_string(value);
    // A null text is passed on as empty; the std::string is built before g_free.
    Self(browser)->ControlsMessage(text != nullptr ? text : "");
    g_free(text);
}

gboolean OnFrameMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                        gpointer browser) {
    Self(browser)->FrameMessage(value, reply);
    // TRUE tells WebKit this handler answers `reply`, now or later; FrameMessage always answers it
    // or hands it on.
    return TRUE;
}

// Where the answers to frames are made: one context for the process, kept
// to its end (its JavaScriptCore machine is made once, never torn down
// under a page's feet), made at the first answer, once WebKit runs.
JSCContext* ReplyContext() {
    // A function-local static: made on the first call and never released.
    static JSCContext* const context = jsc_context_new();
    return context;
}

// A frame's poll, answered once with a list of texts; unanswered, the
// frame's script sees it refused.
FrameMailboxes::Reply ReplyTo(WebKitScriptMessageReply* reply) {
    struct Pending {
        // Takes its own reference, so the reply outlives the signal handler while a mailbox keeps
        // the callback; copies of the callback share one Pending, and the reference is dropped
        // when the last copy goes.
        explicit Pending(WebKitScriptMessageReply* reply) : reply(webkit_script_message_reply_ref(reply)) {}
        ~Pending() { webkit_script_message_reply_unref(reply); }
        Pending(const Pending&) = delete;
        Pending& operator=(const Pending&) = delete;
        WebKitScriptMessageReply* reply;
    };
    auto pending = std::make_shared<Pending>(reply);
    return [pending](std::vector<std::string> messages) {
        std::vector<const char*> texts;
        for (const std::string& message : messages) texts.push_back(message.c_str());
        // The strv must end in null; the pointers stay valid while `messages` lives, which is past
        // the call below.
        texts.push_back(nullptr);
        JSCValue* list = jsc_value_new_array_from_strv(ReplyContext(), texts.data());
        webkit_script_message_reply_return_value(pending->reply, list);
        // Releases the reference made here.
        g_object_unref(list);
    };
}

gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer browser) {
    // TRUE keeps WebKit from showing its own dialog; FALSE lets it show one.
    return Self(browser)->ScriptDialog(dialog) ? TRUE : FALSE;
}

void OnClose(WebKitWebView*, gpointer browser) { Self(browser)->CloseRequested(); }

gboolean OnPrint(WebKitWebView*, WebKitPrintOperation* operation, gpointer browser) {
    Self(browser)->PrintRequested(operation);
    return TRUE;  // WebKit shows no dialog of its own
}

gboolean OnUserInput(GtkWidget*, GdkEvent*, gpointer browser) {
    Self(browser)->UserActed();
    // FALSE lets the event go on, so the page still gets the click or key.
    return FALSE;
}

void OnCloseMessage(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer browser) {
    // The message's content is ignored.
    Self(browser)->CloseRequested();
}

// No new windows: window.open gives null and links to new windows do
// nothing.
GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// Injects `source` at document start into `frames`, with the message
// handler `handler`, whose messages go to `onMessage`.
void AddScript(WebKitUserContentManager* content, const char* source, WebKitUserContentInjectedFrames frames,
               const char* handler, GCallback onMessage, gpointer browser) {
    webkit_user_content_manager_register_script_message_handler(content, handler);
    WebKitUserScript* script =
        webkit_user_script_new(source, frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    // The detailed signal reaches `onMessage` only for this handler, e.g.
    // "script-message-received::kvdControls".
    g_signal_connect(content, ("script-message-received::" + std::string(handler)).c_str(), onMessage, browser);
}

// Injects `source` at document start into every frame, in the script world
// kControlsWorld, with the message handler `handler` whose messages expect
// a reply and go to `onMessage`.
void AddWorldScript(WebKitUserContentManager* content, const char* source, const char* handler, GCallback onMessage,
                    gpointer browser) {
    // The detailed signal carries only this handler's messages that expect a reply.
    g_signal_connect(content, ("script-message-with-reply-received::" + std::string(handler)).c_str(), onMessage,
                     browser);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, handler, kControlsWorld);
    WebKitUserScript* script =
        webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kControlsWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

}  // namespace

WebKitBrowser::WebKitBrowser(WebKitWebContext* context, GtkWidget* slot, BrowserHost& host,
                             std::vector<com::CLSID> hostable)
    : Browser(host), candidates_(std::move(hostable)) {
    // Made before the view, so the close script is in place for the first load.
    content_ = webkit_user_content_manager_new();

    AddScript(content_, kCloseScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, kCloseHandler, G_CALLBACK(OnCloseMessage),
              this);

    view_ = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content_, nullptr));
    // Sinks the floating reference so `view_` outlives gtk_widget_destroy until the destructor's
    // unref.
    g_object_ref_sink(view_);
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    // Together with OnCreate, scripts open no windows.
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    g_signal_connect(view_, "load-changed", G_CALLBACK(OnLoadChanged), this);
    g_signal_connect(view_, "script-dialog", G_CALLBACK(OnScriptDialog), this);
    g_signal_connect(view_, "close", G_CALLBACK(OnClose), this);
    g_signal_connect(view_, "create", G_CALLBACK(OnCreate), this);
    g_signal_connect(view_, "print", G_CALLBACK(OnPrint), this);
    // Clicks and key presses set userActed_, which allows one print.
    g_signal_connect(view_, "button-press-event", G_CALLBACK(OnUserInput), this);
    g_signal_connect(view_, "key-press-event", G_CALLBACK(OnUserInput), this);

    GtkWidget* widget = GTK_WIDGET(view_);
    gtk_box_pack_start(GTK_BOX(slot), widget, TRUE, TRUE, 0);
    gtk_widget_show(widget);
}

WebKitBrowser::~WebKitBrowser() {
    // The controls go first: their windows and threads end before the page.
    controls_.reset();
    mailboxes_.Clear();
    // The last TopLevelFrames of the process also unregisters the frames' window class.
    frames_.reset();
    pump_.reset();
    // From here on no signal reaches this object.
    g_signal_handlers_disconnect_by_data(view_, this);
    g_signal_handlers_disconnect_by_data(content_, this);
    gtk_widget_destroy(GTK_WIDGET(view_));
    // Drops the reference taken by g_object_ref_sink.
    g_object_unref(view_);
    g_object_unref(content_);
}

void WebKitBrowser::StartControls() {
    // Once, at the first navigation: the launcher may have registered the
    // control after the browser was made.
    if (controlsChecked_) return;
    controlsChecked_ = true;
    const std::vector<HostableClass> hostable = DescribeHostableClasses(candidates_);
    // With no hostable class, controls_ stays null: frame messages are refused and control
    // messages ignored.
    if (hostable.empty()) return;
    std::vector<com::CLSID> classes;
    for (const HostableClass& hostableClass : hostable) classes.push_back(hostableClass.clsid);
    // Made first because PageControls keeps a reference to it.
    frames_ = std::make_unique<TopLevelFrames>();
    // PageControls posts through Send and SendMirror into mailboxes_.
    controls_ = std::make_unique<PageControls>(static_cast<PageSide&>(*this), *frames_, std::move(classes));
    AddWorldScript(content_, PageFrameScript(), kFramesHandler, G_CALLBACK(OnFrameMessage), this);
    AddScript(content_, PageControlsScript(hostable).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, kControlsHandler,
              G_CALLBACK(OnControlsMessage), this);
    pump_ = std::make_unique<GlibUiPump>();
}

void WebKitBrowser::Navigate(const std::string& target) {
    StartControls();
    if (!target.starts_with("/")) {
        webkit_web_view_load_uri(view_, target.c_str());
        return;
    }
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(target.c_str(), nullptr, &error);
    if (uri == nullptr) {
        // On failure only a debug line is written; nothing loads and nothing is reported.
        DebugOutput("web: cannot make a URI of " + target + ": " + (error != nullptr ? error->message : ""));
        if (error != nullptr) g_error_free(error);
        return;
    }
    webkit_web_view_load_uri(view_, uri);
    g_free(uri);
}

void WebKitBrowser::LoadFinished() {
    const gchar* uri = webkit_web_view_get_uri(view_);
    // A view without a URI reports an empty text.
    ReportNavigateComplete(uri != nullptr ? uri : "");
}

bool WebKitBrowser::ScriptDialog(WebKitScriptDialog* dialog) {
    const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
    if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
        DebugOutput("web: before-unload confirmed");
        // Confirmed without asking the host.
        webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
        return true;
    }
    // Every script dialog uses up the user's clicks and key presses.
    UseUserActions();
    MessageRequest request;
    request.text = webkit_script_dialog_get_message(dialog);
    request.caption = kMessageCaption;
    // Alert and confirm map directly; every other type, prompt among them, falls to kPromptType.
    request.type = type == WEBKIT_SCRIPT_DIALOG_ALERT     ? kAlertType
                   : type == WEBKIT_SCRIPT_DIALOG_CONFIRM ? kConfirmType
                                                          : kPromptType;
    // Unhandled, FALSE lets WebKit show its own dialog.
    if (!ReportShowMessage(request)) return false;
    // Handled by the host: what a dismissed box would give. A prompt whose
    // text is never set gives null.
    if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM) webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
    return true;
}

void WebKitBrowser::ApplyOptions(const BrowserOptions& options) {
    Browser::ApplyOptions(options);
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        // Only the feature with this identifier changes; if WebKit lists none, nothing is set.
        if (g_strcmp0(webkit_feature_get_identifier(feature), kSystemAppearance) == 0) {
            webkit_settings_set_feature_enabled(settings, feature, options.themes);
        }
    }
    webkit_feature_list_unref(features);
}

void WebKitBrowser::ReleasePageControls() {
    // controls_ may be null; the mailboxes are cleared either way.
    if (controls_) controls_->ReleaseAll();
    mailboxes_.Clear();
}

void WebKitBrowser::LoadStarted() { ReleasePageControls(); }

void WebKitBrowser::FrameMessage(JSCValue* value, WebKitScriptMessageReply* reply) {
    // Kept when the value is not a string; ParseFrameMessage sets its own reason on failure.
    std::string error = "not a text";
    std::optional<platform::web::FrameMessage> message;
    if (jsc_value_is_string(value)) {
        gchar* text = jsc_value_to_string(value);
        message = ParseFrameMessage(text != nullptr ? text : "", error);
        g_free(text);
    }
    // Unparsable messages, or any message when there are no controls, are refused; only the first
    // case is logged.
    if (!message || !controls_) {
        if (!message) DebugOutput("web: frame message dropped: " + error);
        webkit_script_message_reply_return_error_message(reply, "refused");
        return;
    }
    switch (message->kind) {
    case FrameMessageKind::Frame:
        // An unknown or rejected frame is refused; an accepted one gets an empty list.
        if (!controls_->AddFrame(message->name, message->key)) break;
        ReplyTo(reply)({});
        return;
    case FrameMessageKind::Poll:
        if (!controls_->HasFrame(message->name)) break;
        // The reply stays in the frame's mailbox until there is something to answer with.
        mailboxes_.Poll(message->name, ReplyTo(reply));
        return;
    case FrameMessageKind::Gone:
        // A frame's departure is always acknowledged.
        controls_->FrameGone(message->name);
        mailboxes_.Forget(message->name);
        ReplyTo(reply)({});
        return;
    }
    // Reached by each `break` above.
    webkit_script_message_reply_return_error_message(reply, "refused");
}

void WebKitBrowser::ControlsMessage(const std::string& text) {
    if (!controls_) return;
    // Boxes are in the view's pixels; frames go into the browser's X
    // window at the view's offset in it (on the screen without X).
    GtkWidget* view = GTK_WIDGET(view_);
    // The origin is taken again on each message, so boxes follow the view: a view at (10, 40) in
    // its toplevel puts a box with left 5 at x 15.
    const std::uint64_t browserWindow = TopLevelX11Window(view);
    int x = 0;
    int y = 0;
    if (browserWindow != 0 && gtk_widget_translate_coordinates(view, gtk_widget_get_toplevel(view), 0, 0, &x, &y)) {
        frames_->SetForeignParent(browserWindow);
        frames_->SetOrigin(ui::Point{x, y});
    } else if (GdkWindow* window = gtk_widget_get_window(view)) {
        gdk_window_get_origin(window, &x, &y);
        frames_->SetOrigin(ui::Point{x, y});
    }
    controls_->HandleMessage(text);
}

void WebKitBrowser::Send(const std::string& frame, const std::string& message) { mailboxes_.Post(frame, message); }

void WebKitBrowser::SendMirror(const std::string& frame, const std::string& proxy, const std::string& message) {
    // Passing the proxy lets the mailbox replace that proxy's mirror not yet taken.
    mailboxes_.Post(frame, message, proxy);
}

void WebKitBrowser::PrintRequested(WebKitPrintOperation* operation) {
    // Read before UseUserActions clears it: a print is allowed only after a click or key press.
    const bool userActed = userActed_;
    UseUserActions();
    if (!userActed) {
        DebugOutput("web: print refused: not the first request for a box since a click or key press in the page");
        return;
    }
    GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view_));
    // ShowOneBox refuses while another box is open.
    const bool shown = ShowOneBox([&] {
        DebugOutput("web: print dialog");
        webkit_print_operation_run_dialog(operation, GTK_IS_WINDOW(window) ? GTK_WINDOW(window) : nullptr);
    });
    if (!shown) DebugOutput("web: print refused: a box is open");
}

void WebKitBrowser::CloseRequested() {
    // A close request also uses up user actions; the host's answer is not used.
    UseUserActions();
    MessageRequest request;
    request.text = kCloseWindowPrompt;
    request.caption = kMessageCaption;
    request.type = kCloseWindowType;
    ReportShowMessage(request);
}

}  // namespace platform::web
