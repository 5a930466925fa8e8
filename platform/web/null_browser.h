#pragma once
// NullBrowser: a browser that shows nothing and loads nothing. It records
// the navigations it is asked for; tests complete them and raise the
// page's message requests themselves.

#include <memory>
#include <string>
#include <vector>

#include "platform/web/browser_backend.h"

namespace platform::web {

class NullBrowser : public Browser {
public:
    using Browser::Browser;

    void Navigate(const std::string& target) override { navigations_.push_back(target); }

    // Every target asked for, in order.
    const std::vector<std::string>& Navigations() const { return navigations_; }
    // What the page would report: a completed navigation of the main
    // frame, and a message request; the latter gives the host's answer.
    void CompleteNavigation(const std::string& url) { ReportNavigateComplete(url); }
    bool RaiseShowMessage(const MessageRequest& request) { return ReportShowMessage(request); }

private:
    std::vector<std::string> navigations_;
};

class NullBrowserBackend : public BrowserBackend {
public:
    std::unique_ptr<Browser> CreateBrowser(void*, BrowserHost& host) override {
        return std::make_unique<NullBrowser>(host);
    }
};

}  // namespace platform::web
