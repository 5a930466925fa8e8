#pragma once
// WebKitBrowser: the browser on WebKitGTK 4.1, a WebKitWebView filling the
// GTK slot of its control (internal to the WebKit back end).
//
//   - Navigate: a path goes in as a file:// URI, a URL as it is.
//   - A navigation completes when the main frame's load finishes; the URL
//     reported is the view's. Frames never report.
//   - A script's alert, confirm or prompt becomes a message request
//     (browser.h). Handled, no dialog appears: a confirm gives false, a
//     prompt null. Not handled, WebKit shows its own dialog.
//   - A page's request to close the window becomes a request carrying
//     kCloseWindowPrompt: a script at document start replaces the top
//     frame's window.close by a message to this side (WebKit ignores
//     window.close once the page has navigated), and the view's own close
//     signal does the same. Not handled, nothing happens.
//   - Before-unload questions are confirmed without asking, so a
//     navigation the host starts is never held up.
//   - window.open and links to new windows open nothing.

#include <string>

#include "platform/web/browser.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitScriptDialog WebKitScriptDialog;

namespace platform::web {

class WebKitBrowser : public Browser {
public:
    // The view is made in `context` and packed into `slot`, a GtkBox.
    WebKitBrowser(WebKitWebContext* context, GtkWidget* slot, BrowserHost& host);
    ~WebKitBrowser() override;

    void Navigate(const std::string& target) override;

    // For the GTK signal handlers.
    void LoadFinished();
    bool ScriptDialog(WebKitScriptDialog* dialog);
    void CloseRequested();

private:
    WebKitUserContentManager* content_ = nullptr;
    WebKitWebView* view_ = nullptr;
};

}  // namespace platform::web
