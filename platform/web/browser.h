#pragma once
// The web stand-in: an embedded browser that shows one page in the slot a
// form gives it (the forms stand-in's TEmbeddedWB). It navigates to an
// absolute path or a URL and tells its host two things:
//   - a navigation of the main frame completed, with the page's URL
//     (frames inside a page never report);
//   - the page asks for a message box (a script's alert, confirm or
//     prompt, or its request to close the window). The host answers
//     whether it handled the request; a handled request shows nothing, a
//     confirm then gives false and a prompt null. One request at a time:
//     one that comes while the host is still answering another (its box
//     open) is handled at once without reaching the host.
// Both go to the debug output ("web: ...") before the host hears them.
// A back end's own boxes (the print dialog) follow the same rule: one box
// at a time, and no request reaches the host while one is open.
//
// Back ends (browser_backend.h): WebKitGTK in a GTK form and a null
// browser for tests. Main thread only.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/base/message_box_flags.h"

namespace platform::web {

struct MessageRequest {
    std::string text;
    std::string caption;
    uint32_t type = 0;  // message-box flags (platform/base/message_box_flags.h)
};

// What a page's request to close its window carries: the original
// browser's own prompt, so hosts written for it recognise it.
inline constexpr const char* kCloseWindowPrompt = "您查看的网页正在试图关闭窗口。\n\n是否关闭此窗口?";
inline constexpr uint32_t kCloseWindowType = MB_YESNO | MB_ICONQUESTION;
// The caption of every request, and the types of a script's boxes.
inline constexpr const char* kMessageCaption = "来自网页的消息";
inline constexpr uint32_t kAlertType = MB_OK | MB_ICONWARNING;
inline constexpr uint32_t kConfirmType = MB_OKCANCEL | MB_ICONQUESTION;
inline constexpr uint32_t kPromptType = MB_OKCANCEL | MB_ICONQUESTION;

// The original browser's options that its host set. Each goes to its
// counterpart in the engine where one exists (WebKitGTK: the desktop's
// theme for `themes` only); the others have none, and the browser keeps
// them only to answer Options().
struct BrowserOptions {
    bool silent = false;             // the browser may show no boxes of its own
    bool formsAutoComplete = false;  // forms offer what was typed before
    bool themes = false;             // pages' controls in the desktop's theme
    bool replaceCaption = false;     // boxes get the host's caption
    bool operator==(const BrowserOptions&) const = default;
};

// The browser's host (the control that holds it).
class BrowserHost {
public:
    virtual void NavigateComplete(const std::string& url) = 0;
    // True when the host has handled the request.
    virtual bool ShowMessage(const MessageRequest& request) = 0;

protected:
    ~BrowserHost() = default;
};

class Browser {
public:
    // `host` outlives the browser.
    explicit Browser(BrowserHost& host) : host_(host) {}
    virtual ~Browser() = default;
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    // Starts a navigation: a target beginning with "/" is a file path,
    // anything else a URL ("about:blank", "http://...").
    virtual void Navigate(const std::string& target) = 0;
    // Releases the controls the page hosts (their windows and threads end);
    // the page stays. For a host about to end the process.
    virtual void ReleasePageControls() {}

    // Takes the host's options (see BrowserOptions); back ends hand them
    // on to the engine.
    virtual void ApplyOptions(const BrowserOptions& options) { options_ = options; }
    const BrowserOptions& Options() const { return options_; }

protected:
    // For back ends: report to the debug output, then to the host.
    void ReportNavigateComplete(const std::string& url);
    bool ReportShowMessage(const MessageRequest& request);
    // Runs `show`, which shows a box (the host's, or one of the back end's own) until it is
    // answered; false, without running it, while another box is open.
    bool ShowOneBox(const std::function<void()>& show);

private:
    BrowserHost& host_;
    bool answering_ = false;
    BrowserOptions options_;
};

}  // namespace platform::web
