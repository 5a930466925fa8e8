// The embedded browser control on the null browser, headless: its browser
// appears with its peer (a navigation asked for earlier starts then), the
// browser's events reach the control's handlers guarded, a request counts
// as handled only for S_OK, and both go to the debug output.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base/debug_output.h"
#include "platform/forms/headless_forms_backend.h"
#include "platform/forms/tapplication.h"
#include "platform/forms/tapplication_events.h"
#include "platform/forms/tembedded_wb.h"
#include "platform/forms/tform.h"
#include "platform/web/browser_backend.h"
#include "platform/web/null_browser.h"

namespace {

using namespace platform::forms;
using platform::web::MessageRequest;
using platform::web::NullBrowser;

// Each test gets a headless 640 by 480 form filled by the control, on the null browser backend;
// the control has no browser until the form is shown.
class EmbeddedBrowserTest : public testing::Test {
protected:
    void SetUp() override {
        InstallFormsBackend(std::make_unique<HeadlessFormsBackend>());
        platform::web::InstallBrowserBackend(nullptr);
        form_ = Create<TForm>(nullptr);
        form_->SetBounds(0, 0, 640, 480);
        // The form owns the control, so wb_ stays valid only as long as form_ lives.
        wb_ = &CreateOwned<TEmbeddedWB>(*form_);
        wb_->SetParent(form_.get());
        wb_->SetAlign(TAlign::alClient);
    }
    // Call this only after the form is shown, since Browser() is null before that.
    NullBrowser& Browser() { return dynamic_cast<NullBrowser&>(*wb_->Browser()); }

    ObjectPtr<TForm> form_;
    TEmbeddedWB* wb_ = nullptr;
};

TEST_F(EmbeddedBrowserTest, TheBrowserComesWithThePeerAndTakesANavigationAskedForEarlier) {
    EXPECT_EQ(wb_->Browser(), nullptr);
    // A navigation asked for before the browser exists is kept and started, in order, once Show
    // makes the browser.
    wb_->Navigate("/courseware/index.htm");
    form_->Show();
    ASSERT_NE(wb_->Browser(), nullptr);
    // The headless peer has no native handle, yet the browser is made all the same.
    EXPECT_EQ(wb_->Peer()->NativeHandle(), nullptr);
    wb_->Navigate("about:blank");
    EXPECT_EQ(Browser().Navigations(), (std::vector<std::string>{"/courseware/index.htm", "about:blank"}));
    // alClient makes the control fill the form's 640 by 480 client area.
    EXPECT_EQ(wb_->BoundsRect(), TRect::FromSize(0, 0, 640, 480));
}

// The options are published properties; the browser gets them when it is
// made and whenever they change.
TEST_F(EmbeddedBrowserTest, TheOptionsArePublishedAndReachTheBrowser) {
    const ClassInfo& info = wb_->GetClassInfo();
    ASSERT_NE(info.Find("Silent"), nullptr);
    ASSERT_NE(info.Find("ReplaceCaption"), nullptr);
    const PropInfo* options = info.Find("UserInterfaceOptions");
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->Kind(), PropKind::Set);
    EXPECT_EQ(std::get<int64_t>(options->Get(*wb_)), 0);

    // The option is set through the published property rather than the setter, to show that this
    // route reaches the browser too.
    options->Set(*wb_, PropValue{int64_t{EnableThemes}});
    wb_->SetSilent(true);
    form_->Show();
    // The options set before Show reach the browser when it is made.
    EXPECT_EQ(Browser().Options(), (platform::web::BrowserOptions{.silent = true, .themes = true}));
    wb_->SetUserInterfaceOptions(EnablesFormsAutoComplete | EnableThemes);
    wb_->SetSilent(false);
    wb_->SetReplaceCaption(true);
    // Later setter calls reach the existing browser: silent is off again, and the new set replaces
    // themes-only.
    EXPECT_EQ(Browser().Options(),
              (platform::web::BrowserOptions{.formsAutoComplete = true, .themes = true, .replaceCaption = true}));
}

TEST_F(EmbeddedBrowserTest, ACompletedNavigationReachesTheHandlerAndTheDebugOutput) {
    form_->Show();
    std::vector<std::string> urls;
    wb_->OnNavigateComplete2 = [&](Persistent& sender, const std::string& url) {
        EXPECT_EQ(&sender, wb_);
        urls.push_back(url);
        // The throw checks that a failing handler is caught and passed to
        // TApplicationEvents::OnException (swallowed becomes 1), not to CompleteNavigation's
        // caller.
        throw std::runtime_error("a failing handler");
    };
    auto& events = CreateOwned<TApplicationEvents>(*form_);
    int swallowed = 0;
    events.OnException = [&](Persistent&, const std::exception_ptr&) { ++swallowed; };
    platform::DebugCapture debug;
    Browser().CompleteNavigation("file:///courseware/index.htm");
    EXPECT_EQ(urls, std::vector<std::string>{"file:///courseware/index.htm"});
    EXPECT_EQ(swallowed, 1);
    // The debug line is written even though the handler failed.
    EXPECT_TRUE(debug.Contains("web: navigation complete file:///courseware/index.htm"));
}

// name is the test suffix, answer the handler's HRESULT, throws makes the handler throw after
// recording the call, and handled is what RaiseShowMessage must return.
struct RequestCase {
    const char* name;
    bool withHandler;
    platform::com::HRESULT answer;
    bool throws;
    bool handled;
};

class RequestTest : public EmbeddedBrowserTest, public testing::WithParamInterface<RequestCase> {};

TEST_P(RequestTest, ARequestIsHandledOnlyWhenTheHandlerGivesSOk) {
    const RequestCase& c = GetParam();
    form_->Show();
    std::vector<std::string> seen;
    if (c.withHandler) {
        wb_->OnShowMessage = [&](Persistent&, const MessageRequest& request, int32_t&) {
            seen.push_back(request.caption + "|" + request.text + "|" + std::to_string(request.type));
            if (c.throws) throw std::runtime_error("a failing handler");
            return c.answer;
        };
    }
    platform::DebugCapture debug;
    const MessageRequest request{"line one\nline two", platform::web::kMessageCaption, platform::web::kConfirmType};
    EXPECT_EQ(Browser().RaiseShowMessage(request), c.handled);
    if (c.withHandler) {
        EXPECT_EQ(seen, std::vector<std::string>{std::string(platform::web::kMessageCaption) +
                                                 "|line one\nline two|33"});
    }
    // The log shows the type in hex (33 as 0x21) and the newline as \n, so one message stays on
    // one debug line.
    EXPECT_TRUE(debug.Contains("web: show message 0x21 来自网页的消息: line one\\nline two"));
    EXPECT_TRUE(debug.Contains(c.handled ? "web: message handled" : "web: message not handled"));
}

// A host's box runs a loop of its own in which the page goes on: what the
// page asks meanwhile is handled at once and never reaches the host.
TEST_F(EmbeddedBrowserTest, ARequestWhileTheHostIsAnsweringOneIsHandledWithoutIt) {
    form_->Show();
    std::vector<std::string> seen;
    std::vector<bool> nestedAnswers;
    wb_->OnShowMessage = [&](Persistent&, const MessageRequest& request, int32_t&) {
        seen.push_back(request.text);
        // This branch is never taken: the nested request is answered without the handler, so seen
        // holds only "first" and "second".
        if (request.text == "nested") return platform::com::S_FALSE;
        // The nested request, raised while the handler is answering, returns true (handled)
        // without reaching the handler.
        nestedAnswers.push_back(Browser().RaiseShowMessage({"nested", "", platform::web::kConfirmType}));
        return platform::com::S_FALSE;
    };
    platform::DebugCapture debug;
    EXPECT_FALSE(Browser().RaiseShowMessage({"first", "", platform::web::kAlertType}));
    // Once the first answer returns, the guard is lifted, so the second request reaches the
    // handler again.
    EXPECT_FALSE(Browser().RaiseShowMessage({"second", "", platform::web::kAlertType})) << "one at a time, not one";
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(nestedAnswers, (std::vector<bool>{true, true}));
    EXPECT_TRUE(debug.Contains("web: message handled without asking: the host is answering one"));
}

// Only S_OK from a handler that returns normally counts as handled; no handler, S_FALSE, E_FAIL or
// a throw all give false.
INSTANTIATE_TEST_SUITE_P(Answers, RequestTest,
                         testing::Values(RequestCase{"no_handler", false, 0, false, false},
                                         RequestCase{"s_ok", true, platform::com::S_OK, false, true},
                                         RequestCase{"s_false", true, platform::com::S_FALSE, false, false},
                                         RequestCase{"failure", true, platform::com::E_FAIL, false, false},
                                         RequestCase{"throws", true, platform::com::S_OK, true, false}),
                         [](const testing::TestParamInfo<RequestCase>& info) { return info.param.name; });

}  // namespace
