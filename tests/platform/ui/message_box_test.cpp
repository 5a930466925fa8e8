// Message boxes: headless printing, interception and the default buttons.
#include "platform/ui/message_box.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace {

namespace ui = platform::ui;

TEST(MessageBox, HeadlessPrintsCaptionAndTextAndReturnsAtOnce) {
    testing::internal::CaptureStderr();
    // With no interceptor in place, the headless back end writes "caption: text" to stderr and
    // returns the OK answer without waiting.
    const int answer = ui::MessageBox(ui::Window::None, "CreateWindow failed!", "录课服务程序", ui::MB_OK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "录课服务程序: CreateWindow failed!\n");
    EXPECT_EQ(answer, ui::IDOK);
}

TEST(MessageBox, InterceptorRecordsAndAnswersFromAnyThread) {
    // outer has no answer function. As the DefaultButton cases show, such an interceptor answers
    // with the default button of the flags.
    ui::MessageBoxInterceptor outer;
    // inner is made last, so it takes every call. It answers IDNO only to the caption "ask" and
    // IDOK to all others.
    ui::MessageBoxInterceptor inner([](const ui::MessageBoxCall& call) {
        return call.caption == "ask" ? ui::IDNO : ui::IDOK;
    });
    testing::internal::CaptureStderr();
    int fromThread = 0;
    // The other thread's call is joined before the main thread calls, so it is recorded first, at
    // calls[0].
    std::thread other([&] { fromThread = ui::MessageBox(ui::Window::None, "init error10", "", ui::MB_OK); });
    other.join();
    EXPECT_EQ(ui::MessageBox(ui::Window::None, "退出?", "ask", ui::MB_YESNO | ui::MB_ICONQUESTION), ui::IDNO);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // nothing printed while intercepted
    EXPECT_EQ(fromThread, ui::IDOK);
    const auto calls = inner.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].text, "init error10");
    EXPECT_EQ(calls[0].caption, "");
    EXPECT_EQ(calls[1].flags, ui::MB_YESNO | ui::MB_ICONQUESTION);
    EXPECT_TRUE(outer.Calls().empty());  // the newest interceptor takes them
}

struct DefaultCase {
    std::uint32_t flags;
    int button;
};

class DefaultButton : public testing::TestWithParam<DefaultCase> {};

TEST_P(DefaultButton, FollowsTheButtonSetAndDefaultFlag) {
    // An interceptor without an answer function returns the button the flags name as default, and
    // nothing is shown or printed.
    ui::MessageBoxInterceptor interceptor;
    EXPECT_EQ(ui::MessageBox(ui::Window::None, "t", "c", GetParam().flags), GetParam().button);
}

INSTANTIATE_TEST_SUITE_P(Flags, DefaultButton,
                         testing::Values(DefaultCase{ui::MB_OK, ui::IDOK},
                                         DefaultCase{ui::MB_OK | ui::MB_ICONINFORMATION, ui::IDOK},
                                         DefaultCase{ui::MB_OKCANCEL | ui::MB_DEFBUTTON2, ui::IDCANCEL},
                                         DefaultCase{0x24, ui::IDYES},
                                         DefaultCase{0x124, ui::IDNO},
                                         DefaultCase{0x324, ui::IDYES},  // no fourth button: the first
                                         DefaultCase{0x123, ui::IDNO},
                                         DefaultCase{0x223, ui::IDCANCEL}),
                         [](const auto& info) { return "Flags" + std::to_string(info.param.flags); });

}  // namespace
