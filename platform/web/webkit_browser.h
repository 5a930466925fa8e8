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
//   - A page's print request (print(), from any frame) opens the print
//     dialog over the page's window only when it is the page's first
//     request for a box (print, script box or close) since the user last
//     clicked or pressed a key in the view, and only as the one box of
//     browser.h; otherwise it does nothing but a debug line ("web: print
//     refused: ..."). So no page can open print dialogs one after the
//     other, nor beside another box or after it.
//   - window.open and links to new windows open nothing.
//   - Options: `themes` turns on WebKit's UseSystemAppearance, with which
//     pages' form controls (and the colours pages leave to the browser)
//     follow the desktop's GTK theme; the other options have no
//     counterpart in WebKit.
//   - Controls: with hostable classes, the page side of hosted controls
//     (page_controls.js) runs at document start in every frame, and its
//     messages reach a PageControls. Beside it in every frame runs the
//     frame's watcher (page_frame.js), in a script world of its own: it
//     registers the frame, takes the answers for its frame from the
//     frame's mailbox (frame_mailboxes.h) and says when the frame's
//     document goes, which releases its controls.
//     Controls show in frames embedded in the browser's X window
//     (top_level_frames.h); this thread's ui messages are dispatched from
//     the GLib loop (glib_ui_pump.h), the mirrors' ui timer among them.
//     A new main-frame load, a page's pagehide and the
//     browser's end release the controls.

#include <memory>
#include <string>
#include <vector>

#include "platform/web/browser.h"
#include "platform/web/frame_mailboxes.h"
#include "platform/web/page_controls_script.h"
#include "platform/web/page_side.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitScriptDialog WebKitScriptDialog;
typedef struct _WebKitPrintOperation WebKitPrintOperation;
typedef struct _WebKitScriptMessageReply WebKitScriptMessageReply;
typedef struct _JSCValue JSCValue;

namespace platform::web {

class GlibUiPump;
class TopLevelFrames;
class PageControls;

class WebKitBrowser : public Browser, private PageSide {
public:
    // The view is made in `context` and packed into `slot`, a GtkBox;
    // `hostable`: the classes its pages may host (none: no controls);
    // those hostable at the first navigation are.
    WebKitBrowser(WebKitWebContext* context, GtkWidget* slot, BrowserHost& host,
                  std::vector<com::CLSID> hostable = {});
    ~WebKitBrowser() override;

    void Navigate(const std::string& target) override;
    void ReleasePageControls() override;
    void ApplyOptions(const BrowserOptions& options) override;

    // For the GTK signal handlers.
    void LoadFinished();
    bool ScriptDialog(WebKitScriptDialog* dialog);
    void CloseRequested();
    void PrintRequested(WebKitPrintOperation* operation);
    void UserActed() { userActed_ = true; }
    void LoadStarted();
    void ControlsMessage(const std::string& text);
    void FrameMessage(JSCValue* value, WebKitScriptMessageReply* reply);

private:
    void Send(const std::string& frame, const std::string& message) override;
    void SendMirror(const std::string& frame, const std::string& proxy, const std::string& message) override;
    void StartControls();
    // The page's request for a box uses up the user's clicks and key presses.
    void UseUserActions() { userActed_ = false; }

    WebKitUserContentManager* content_ = nullptr;
    WebKitWebView* view_ = nullptr;
    std::vector<com::CLSID> candidates_;
    bool controlsChecked_ = false;
    // A click or key press in the view since the page's last request for a
    // box.
    bool userActed_ = false;
    std::unique_ptr<TopLevelFrames> frames_;
    std::unique_ptr<PageControls> controls_;
    FrameMailboxes mailboxes_;
    std::unique_ptr<GlibUiPump> pump_;
};

}  // namespace platform::web
