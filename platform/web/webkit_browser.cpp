#include "platform/web/webkit_browser.h"

#include <webkit2/webkit2.h>

#include "platform/base/debug_output.h"

namespace platform::web {
namespace {

constexpr const char* kCloseHandler = "kvdCloseWindow";

// Runs in the top frame before the page's own scripts. The handler is taken
// now, so a page that later replaces window.webkit still reaches us.
constexpr const char* kCloseScript =
    "(function () {"
    "  var handler = window.webkit.messageHandlers.kvdCloseWindow;"
    "  window.close = function () { handler.postMessage(''); };"
    "})();";

WebKitBrowser* Self(gpointer data) { return static_cast<WebKitBrowser*>(data); }

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer browser) {
    if (event == WEBKIT_LOAD_FINISHED) Self(browser)->LoadFinished();
}

gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer browser) {
    return Self(browser)->ScriptDialog(dialog) ? TRUE : FALSE;
}

void OnClose(WebKitWebView*, gpointer browser) { Self(browser)->CloseRequested(); }

void OnCloseMessage(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer browser) {
    Self(browser)->CloseRequested();
}

// No new windows: window.open gives null and links to new windows do
// nothing.
GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

}  // namespace

WebKitBrowser::WebKitBrowser(WebKitWebContext* context, GtkWidget* slot, BrowserHost& host) : Browser(host) {
    content_ = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(content_, kCloseHandler);
    WebKitUserScript* script = webkit_user_script_new(kCloseScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_, script);
    webkit_user_script_unref(script);
    g_signal_connect(content_, "script-message-received::kvdCloseWindow", G_CALLBACK(OnCloseMessage), this);

    view_ = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content_, nullptr));
    g_object_ref_sink(view_);
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    g_signal_connect(view_, "load-changed", G_CALLBACK(OnLoadChanged), this);
    g_signal_connect(view_, "script-dialog", G_CALLBACK(OnScriptDialog), this);
    g_signal_connect(view_, "close", G_CALLBACK(OnClose), this);
    g_signal_connect(view_, "create", G_CALLBACK(OnCreate), this);

    GtkWidget* widget = GTK_WIDGET(view_);
    gtk_box_pack_start(GTK_BOX(slot), widget, TRUE, TRUE, 0);
    gtk_widget_show(widget);
}

WebKitBrowser::~WebKitBrowser() {
    g_signal_handlers_disconnect_by_data(view_, this);
    g_signal_handlers_disconnect_by_data(content_, this);
    gtk_widget_destroy(GTK_WIDGET(view_));
    g_object_unref(view_);
    g_object_unref(content_);
}

void WebKitBrowser::Navigate(const std::string& target) {
    if (!target.starts_with("/")) {
        webkit_web_view_load_uri(view_, target.c_str());
        return;
    }
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(target.c_str(), nullptr, &error);
    if (uri == nullptr) {
        DebugOutput("web: cannot make a URI of " + target + ": " + (error != nullptr ? error->message : ""));
        if (error != nullptr) g_error_free(error);
        return;
    }
    webkit_web_view_load_uri(view_, uri);
    g_free(uri);
}

void WebKitBrowser::LoadFinished() {
    const gchar* uri = webkit_web_view_get_uri(view_);
    ReportNavigateComplete(uri != nullptr ? uri : "");
}

bool WebKitBrowser::ScriptDialog(WebKitScriptDialog* dialog) {
    const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
    if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
        DebugOutput("web: before-unload confirmed");
        webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
        return true;
    }
    MessageRequest request;
    request.text = webkit_script_dialog_get_message(dialog);
    request.caption = kMessageCaption;
    request.type = type == WEBKIT_SCRIPT_DIALOG_ALERT     ? kAlertType
                   : type == WEBKIT_SCRIPT_DIALOG_CONFIRM ? kConfirmType
                                                          : kPromptType;
    if (!ReportShowMessage(request)) return false;
    // Handled by the host: what a dismissed box would give. A prompt whose
    // text is never set gives null.
    if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM) webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
    return true;
}

void WebKitBrowser::CloseRequested() {
    MessageRequest request;
    request.text = kCloseWindowPrompt;
    request.caption = kMessageCaption;
    request.type = kCloseWindowType;
    ReportShowMessage(request);
}

}  // namespace platform::web
