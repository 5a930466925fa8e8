// Windows and the thread's queue on the headless back end: message order,
// paint on invalidation, timers, double clicks, destroy order, focus and
// cursor.
#include "platform/base/tick.h"
#include "platform/ui/device_context.h"
#include "platform/ui/screen.h"
#include "platform/ui/testing.h"
#include "tests/platform/ui/ui_test_support.h"

#include <poll.h>

#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

namespace ui = platform::ui;
using testing::ElementsAre;
using uitest::Pump;
using uitest::Recorder;
using uitest::ScopedClass;

// Every window from MakeWindow uses recorder_'s procedure. The class itself has an empty
// procedure, a black background and the arrow cursor.
class WindowTest : public testing::Test {
protected:
    ui::Window MakeWindow(std::uint32_t style = ui::WS_POPUP, ui::Rect rect = ui::Rect::FromSize(0, 0, 200, 100),
                          ui::Window parent = ui::Window::None) {
        return ui::CreateWindow(ui::WindowParams{.className = cls_.Name(), .title = "test", .style = style, .rect = rect, .parent = parent, .proc = recorder_.Proc()});
    }
    // Dispatches whatever is left on this thread's queue, so leftovers do not show up in a later
    // test's Pump on the same thread.
    void TearDown() override { Pump(); }

    Recorder recorder_;
    ScopedClass cls_{ui::WindowClass{.name = "WindowTest", .style = 0, .proc = {}, .background = ui::kBlack, .cursor = ui::Cursor::Arrow}};
};

TEST(Backend, IsHeadlessUnderTest) {
    EXPECT_EQ(ui::ActiveBackend(), ui::Backend::Headless);
    // The headless screen size is settable, and GetScreenSize reports it. The test sets 1920 x
    // 1080 again afterwards.
    ui::testing::SetHeadlessScreenSize({1024, 768});
    EXPECT_EQ(ui::GetScreenSize(), (ui::Size{1024, 768}));
    ui::testing::SetHeadlessScreenSize({1920, 1080});
}

TEST_F(WindowTest, CreationSendsCreateThenSizeAndShowingInvalidates) {
    const ui::Window w = MakeWindow(ui::WS_POPUP | ui::WS_VISIBLE);
    const auto seen = recorder_.Take();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0].message, ui::WM_CREATE);
    EXPECT_EQ(seen[1].message, ui::WM_SIZE);
    // WM_SIZE packs the client width in the low word of lParam and the height in the high word.
    EXPECT_EQ(ui::LoWord(seen[1].lParam), 200u);
    EXPECT_EQ(ui::HiWord(seen[1].lParam), 100u);
    EXPECT_EQ(ui::GetClientRect(w), (ui::Rect{0, 0, 200, 100}));
    EXPECT_THAT(Pump(), ElementsAre(ui::WM_PAINT));  // once: the default handling validates
    ui::DestroyWindow(w);
}

TEST_F(WindowTest, CreateRefusedByTheProcedureGivesNoWindow) {
    // Three refusals: the procedure returns -1 to WM_CREATE, the class name is not registered, and
    // a WS_CHILD window has no parent.
    const ui::Window w = ui::CreateWindow(ui::WindowParams{
        .className = cls_.Name(), .title = "", .style = ui::WS_POPUP, .rect = {}, .parent = ui::Window::None,
        .proc = [](ui::Window, std::uint32_t m, ui::WParam, ui::LParam) -> ui::LResult { return m == ui::WM_CREATE ? -1 : 0; }});
    EXPECT_EQ(w, ui::Window::None);
    EXPECT_EQ(ui::CreateWindow(ui::WindowParams{.className = "NoSuchClass"}), ui::Window::None);
    EXPECT_EQ(ui::CreateWindow(ui::WindowParams{.className = cls_.Name(), .title = "", .style = ui::WS_CHILD, .rect = {}, .parent = ui::Window::None, .proc = recorder_.Proc()}),
              ui::Window::None);  // a child needs a parent
}

TEST_F(WindowTest, PostedThenQuitThenPaintThenTimer) {
    platform::ScopedFakeTime time(1000);
    const ui::Window w = MakeWindow(ui::WS_POPUP | ui::WS_VISIBLE);
    // SetTimer returns the timer's id, here 7.
    ASSERT_EQ(ui::SetTimer(w, 7, 100), 7u);
    ui::PostMessage(w, ui::WM_USER + 1);
    ui::PostThreadMessage(ui::GetCurrentThreadId(), ui::WM_USER + 2);
    ui::PostMessage(w, ui::WM_USER + 3);
    ui::PostQuitMessage(5);
    // Advancing exactly one period makes the timer due while the posted messages and the quit are
    // still waiting.
    time.time().Advance(100);

    std::vector<ui::Message> got;
    ui::Message m;
    // The cap of 10 stops the loop if a message kept coming back. Six messages are expected: the
    // posts in order, the quit after them, then the paint, then the timer.
    while (ui::PeekMessage(m)) {
        got.push_back(m);
        ui::DispatchMessage(m);
        if (got.size() > 10) break;
    }
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0].message, ui::WM_USER + 1);
    EXPECT_EQ(got[1].message, ui::WM_USER + 2);
    EXPECT_EQ(got[1].window, ui::Window::None);
    EXPECT_EQ(got[2].message, ui::WM_USER + 3);
    EXPECT_EQ(got[3].message, ui::WM_QUIT);
    EXPECT_EQ(got[3].wParam, 5u);
    EXPECT_EQ(got[4].message, ui::WM_PAINT);
    EXPECT_EQ(got[5].message, ui::WM_TIMER);
    EXPECT_EQ(got[5].wParam, 7u);

    // The timer's period starts again when it fires; a killed timer is silent.
    time.time().Advance(99);
    // The timer fired at 1100, so its next firing is at 1200. At 1199 nothing is waiting, and one
    // more millisecond brings it.
    EXPECT_FALSE(ui::PeekMessage(m));
    time.time().Advance(1);
    EXPECT_TRUE(ui::PeekMessage(m));
    EXPECT_TRUE(ui::KillTimer(w, 7));
    time.time().Advance(500);
    EXPECT_FALSE(ui::PeekMessage(m));
    ui::DestroyWindow(w);
}

TEST_F(WindowTest, GetMessageReturnsFalseOnQuit) {
    ui::PostQuitMessage(3);
    ui::Message m;
    // GetMessage returns false on WM_QUIT but still fills in the message, with the exit code in
    // wParam.
    EXPECT_FALSE(ui::GetMessage(m));
    EXPECT_EQ(m.message, ui::WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(WindowTest, ANestedLoopLeavesTheQuitForTheThreadsOwnLoop) {
    ui::PostQuitMessage(4);
    ui::Message m;
    // The nested loop stops on the quit without taking it, so the thread's own GetMessage still
    // receives it with code 4.
    EXPECT_FALSE(ui::GetNestedMessage(m));
    EXPECT_FALSE(ui::GetMessage(m));
    EXPECT_EQ(m.wParam, 4u);
}

TEST_F(WindowTest, PeekWithoutRemoveLeavesTheMessage) {
    const ui::Window w = MakeWindow();
    ui::PostMessage(w, ui::WM_USER);
    ui::Message m;
    // Passing false leaves the message queued, so the next call with true takes the same message.
    // The call with no second argument also removes, which is why the last peek finds nothing.
    ASSERT_TRUE(ui::PeekMessage(m, false));
    ASSERT_TRUE(ui::PeekMessage(m, true));
    EXPECT_EQ(m.message, ui::WM_USER);
    EXPECT_FALSE(ui::PeekMessage(m));
    ui::DestroyWindow(w);
}

TEST_F(WindowTest, InvalidationPaintsOnceWithTheUpdateAreaErased) {
    ui::Rect update;
    const ui::Window w = ui::CreateWindow(ui::WindowParams{
        .className = cls_.Name(), .title = "", .style = ui::WS_POPUP, .rect = ui::Rect::FromSize(0, 0, 50, 40), .parent = ui::Window::None,
        .proc = [&](ui::Window win, std::uint32_t m, ui::WParam wp, ui::LParam lp) -> ui::LResult {
            // Only WM_PAINT is handled here, recording the PaintScope's update rect. Every other
            // message gets the default handling.
            if (m != ui::WM_PAINT) return ui::DefWindowProc(win, m, wp, lp);
            ui::PaintScope paint(win);
            update = paint.UpdateRect();
            return 0;
        }});
    ui::GetDC(w).FillRect(ui::Rect{0, 0, 50, 40}, ui::kWhite);
    // Drawing into a hidden window queues no paint.
    EXPECT_TRUE(Pump().empty());  // hidden: nothing to paint
    ui::ShowWindow(w, ui::SW_SHOWNOACTIVATE);
    Pump();
    ui::GetDC(w).FillRect(ui::Rect{0, 0, 50, 40}, ui::kWhite);

    // The first invalidation asks for erasing and the second does not. One WM_PAINT covers their
    // union, {10, 5, 35, 15}.
    ui::InvalidateRect(w, ui::Rect{10, 10, 20, 15}, true);
    ui::InvalidateRect(w, ui::Rect{30, 5, 35, 8}, false);
    EXPECT_THAT(Pump(), ElementsAre(ui::WM_PAINT));
    EXPECT_EQ(update, (ui::Rect{10, 5, 35, 15}));  // the union of both
    const ui::Bitmap pixels = ui::testing::ReadWindowPixels(w);
    // (10, 5) lies in neither invalidated rect, only in their union, so the erase covers the whole
    // union. Right and bottom are exclusive, which is why (35, 15) keeps its white.
    EXPECT_EQ(pixels.PixelAt(10, 5), ui::kBlack);   // erased with the class background
    EXPECT_EQ(pixels.PixelAt(9, 5), ui::kWhite);
    EXPECT_EQ(pixels.PixelAt(35, 15), ui::kWhite);

    ui::InvalidateRect(w, ui::Rect{0, 0, 5, 5}, false);
    // ValidateRect with no rect cancels the pending paint, so nothing is dispatched.
    ui::ValidateRect(w);
    EXPECT_TRUE(Pump().empty());
    ui::DestroyWindow(w);
}

TEST_F(WindowTest, UpdateWindowPaintsAtOnce) {
    const ui::Window w = MakeWindow(ui::WS_POPUP | ui::WS_VISIBLE);
    recorder_.Take();
    // UpdateWindow calls the procedure with WM_PAINT directly, so the recorder sees it without a
    // Pump, and no paint stays queued.
    EXPECT_TRUE(ui::UpdateWindow(w));
    EXPECT_THAT(recorder_.Codes(), ElementsAre(ui::WM_PAINT));
    EXPECT_TRUE(Pump().empty());
    ui::DestroyWindow(w);
}

TEST_F(WindowTest, ResizeSendsSizeAndKeepsContent) {
    const ui::Window w = MakeWindow(ui::WS_POPUP | ui::WS_VISIBLE, ui::Rect::FromSize(0, 0, 10, 10));
    ui::GetDC(w).FillRect(ui::Rect{0, 0, 10, 10}, ui::kWhite);
    recorder_.Take();
    // Moving and resizing from 10 x 10 to 20 x 8 sends only WM_SIZE. The overlapping 10 x 8 keeps
    // its white, and the new area at x = 10 reads black.
    ui::SetWindowPos(w, ui::Rect::FromSize(5, 6, 20, 8), ui::SWP_NOZORDER);
    EXPECT_THAT(recorder_.Codes(), ElementsAre(ui::WM_SIZE));
    EXPECT_EQ(ui::GetWindowRect(w), ui::Rect::FromSize(5, 6, 20, 8));
    const ui::Bitmap pixels = ui::testing::ReadWindowPixels(w);
    ASSERT_EQ(pixels.GetSize(), (ui::Size{20, 8}));
    EXPECT_EQ(pixels.PixelAt(9, 7), ui::kWhite);
    EXPECT_EQ(pixels.PixelAt(10, 0), ui::kBlack);
    // SWP_NOSIZE applies the new position (0, 0) but keeps the 20 x 8 size, ignoring the requested
    // 1 x 1.
    ui::SetWindowPos(w, ui::Rect::FromSize(0, 0, 1, 1), ui::SWP_NOSIZE);
    EXPECT_EQ(ui::GetWindowRect(w), ui::Rect::FromSize(0, 0, 20, 8));
    // Through no width and back: nothing to keep.
    ui::SetWindowPos(w, ui::Rect::FromSize(0, 0, 0, 8), ui::SWP_NOZORDER);
    ui::SetWindowPos(w, ui::Rect::FromSize(0, 0, 4, 4), ui::SWP_NOZORDER);
    // Passing through zero width drops the content, so the regrown 4 x 4 window reads black.
    EXPECT_EQ(ui::testing::ReadWindowPixels(w).PixelAt(3, 3), ui::kBlack);
    ui::DestroyWindow(w);
}

TEST_F(WindowTest, DestroyOrderOfOwnedAndChildWindows) {
    std::vector<std::pair<char, std::uint32_t>> log;
    bool childAliveInParentsDestroy = false;
    ui::Window a{}, b{}, c{}, p{};
    auto proc = [&](char name) {
        return [&, name](ui::Window w, std::uint32_t m, ui::WParam wp, ui::LParam lp) -> ui::LResult {
            // Only the two destroy messages are logged, tagged with the window's one-letter name.
            if (m == ui::WM_DESTROY || m == ui::WM_NCDESTROY) log.emplace_back(name, m);
            // Records whether b and c still exist while a handles WM_DESTROY.
            if (name == 'a' && m == ui::WM_DESTROY) childAliveInParentsDestroy = ui::IsWindow(b) && ui::IsWindow(c);
            return ui::DefWindowProc(w, m, wp, lp);
        };
    };
    a = ui::CreateWindow({.className = cls_.Name(), .title = "", .style = ui::WS_POPUP, .rect = ui::Rect::FromSize(0, 0, 100, 100), .parent = ui::Window::None, .proc = proc('a')});
    b = ui::CreateWindow({.className = cls_.Name(), .title = "", .style = ui::WS_CHILD | ui::WS_VISIBLE, .rect = ui::Rect::FromSize(0, 0, 50, 50), .parent = a, .proc = proc('b')});
    c = ui::CreateWindow({.className = cls_.Name(), .title = "", .style = ui::WS_CHILD | ui::WS_VISIBLE, .rect = ui::Rect::FromSize(0, 0, 10, 10), .parent = b, .proc = proc('c')});
    // A popup given a child as parent is owned, not parented, so GetParent returns None.
    p = ui::CreateWindow({.className = cls_.Name(), .title = "", .style = ui::WS_POPUP, .rect = ui::Rect::FromSize(0, 0, 30, 30), .parent = b, .proc = proc('p')});  // owner: a
    ASSERT_NE(p, ui::Window::None);
    EXPECT_EQ(ui::GetParent(c), b);
    EXPECT_EQ(ui::GetParent(p), ui::Window::None);

    // A class with live windows cannot be unregistered.
    EXPECT_EQ(ui::UnregisterWindowClass(cls_.Name()), ui::ERROR_CLASS_HAS_WINDOWS);
    ASSERT_TRUE(ui::DestroyWindow(a));
    using P = std::pair<char, std::uint32_t>;
    // The owned popup p is destroyed completely first. Then WM_DESTROY goes top-down through a, b,
    // c, and WM_NCDESTROY goes back up through c, b, a.
    EXPECT_THAT(log, ElementsAre(P{'p', ui::WM_DESTROY}, P{'p', ui::WM_NCDESTROY}, P{'a', ui::WM_DESTROY},
                                 P{'b', ui::WM_DESTROY}, P{'c', ui::WM_DESTROY}, P{'c', ui::WM_NCDESTROY},
                                 P{'b', ui::WM_NCDESTROY}, P{'a', ui::WM_NCDESTROY}));
    EXPECT_TRUE(childAliveInParentsDestroy);
    for (ui::Window w : {a, b, c, p}) EXPECT_FALSE(ui::IsWindow(w));
    EXPECT_FALSE(ui::DestroyWindow(p));  // a second destroy fails harmlessly
    // A destroyed handle refuses posts, gives a null context and reports an empty client rect.
    EXPECT_FALSE(ui::PostMessage(a, ui::WM_USER));
    EXPECT_TRUE(ui::GetDC(a).IsNull());
    EXPECT_EQ(ui::GetClientRect(a), ui::Rect{});
}

TEST_F(WindowTest, ClassRegistrationErrors) {
    // Registering a name twice and unregistering an unknown name give distinct error codes.
    // Success returns 0.
    EXPECT_EQ(ui::RegisterWindowClass(ui::WindowClass{.name = cls_.Name()}), ui::ERROR_CLASS_ALREADY_EXISTS);
    EXPECT_EQ(ui::UnregisterWindowClass("NeverRegistered"), ui::ERROR_CLASS_DOES_NOT_EXIST);
    EXPECT_EQ(ui::RegisterWindowClass(ui::WindowClass{.name = "Once"}), 0u);
    EXPECT_EQ(ui::UnregisterWindowClass("Once"), 0u);
}

TEST_F(WindowTest, UserDataAndClassBackground) {
    const ui::Window w = MakeWindow(ui::WS_POPUP | ui::WS_VISIBLE, ui::Rect::FromSize(0, 0, 4, 4));
    int value = 0;
    // The pointer is stored as given and returned unchanged.
    EXPECT_TRUE(ui::SetWindowUserData(w, &value));
    EXPECT_EQ(ui::GetWindowUserData(w), &value);
    // The new background takes effect at the next erase. The pending first paint of the visible
    // window erases with it.
    ui::SetClassBackground(w, ui::Rgb(71, 80, 98));
    Pump();  // the paint erases with the new brush
    EXPECT_EQ(ui::testing::ReadWindowPixels(w).PixelAt(3, 3), ui::Rgb(71, 80, 98));
    ui::DestroyWindow(w);
}

// Double clicks: a second press on the same window, in time and close by,
// becomes WM_LBUTTONDBLCLK only when the class asks for it.
struct ClickCase {
    const char* name;
    std::uint32_t classStyle;
    // Time between the two clicks, in the fake milliseconds advanced by the test.
    std::uint32_t delayMs;
    // How far to the right of the first click the second one lands.
    int dx;
    // The message expected for the second press.
    std::uint32_t second;
};

class DoubleClick : public testing::TestWithParam<ClickCase> {};

TEST_P(DoubleClick, SecondPress) {
    const ClickCase& c = GetParam();
    platform::ScopedFakeTime time(5000);
    Recorder recorder;
    ScopedClass cls(ui::WindowClass{.name = "DoubleClick", .style = c.classStyle, .proc = recorder.Proc()});
    const ui::Window w = ui::CreateWindow({.className = cls.Name(), .title = "", .style = ui::WS_POPUP | ui::WS_VISIBLE, .rect = ui::Rect::FromSize(0, 0, 50, 50)});
    Pump();
    recorder.Take();
    // Each injected click queues a press and a release, so four messages are expected in all.
    ui::testing::InjectClick(w, {10, 10});
    time.time().Advance(c.delayMs);
    ui::testing::InjectClick(w, {10 + c.dx, 10});
    Pump();
    EXPECT_THAT(recorder.Codes(), ElementsAre(ui::WM_LBUTTONDOWN, ui::WM_LBUTTONUP, c.second, ui::WM_LBUTTONUP));
    ui::DestroyWindow(w);
}

// 500 ms and 2 pixels still make a double click, while 501 ms or 3 pixels do not. This pins down
// both limits.
INSTANTIATE_TEST_SUITE_P(
    Classes, DoubleClick,
    testing::Values(ClickCase{"AskedInTime", ui::CS_DBLCLKS, 100, 0, ui::WM_LBUTTONDBLCLK},
                    ClickCase{"AskedAtTheLimit", ui::CS_DBLCLKS, 500, 2, ui::WM_LBUTTONDBLCLK},
                    ClickCase{"AskedTooLate", ui::CS_DBLCLKS, 501, 0, ui::WM_LBUTTONDOWN},
                    ClickCase{"AskedTooFar", ui::CS_DBLCLKS, 100, 3, ui::WM_LBUTTONDOWN},
                    ClickCase{"NotAsked", 0, 100, 0, ui::WM_LBUTTONDOWN}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DoubleClickThird, AThirdPressIsAPlainPress) {
    platform::ScopedFakeTime time(0);
    Recorder recorder;
    ScopedClass cls(ui::WindowClass{.name = "Third", .style = ui::CS_DBLCLKS, .proc = recorder.Proc()});
    const ui::Window w = ui::CreateWindow({.className = cls.Name(), .title = "", .style = ui::WS_POPUP | ui::WS_VISIBLE, .rect = ui::Rect::FromSize(0, 0, 50, 50)});
    Pump();
    recorder.Take();
    // Three presses at the same fake time and without releases: the second becomes a double click
    // and the third starts over as a plain press.
    for (int i = 0; i < 3; ++i) ui::testing::InjectMouseButton(w, {5, 5}, ui::testing::MouseButton::Left, true);
    Pump();
    EXPECT_THAT(recorder.Codes(), ElementsAre(ui::WM_LBUTTONDOWN, ui::WM_LBUTTONDBLCLK, ui::WM_LBUTTONDOWN));
    ui::DestroyWindow(w);
}

TEST_F(WindowTest, MouseGoesToTheTopmostChildInItsCoordinates) {
    const ui::Window top = MakeWindow(ui::WS_POPUP | ui::WS_VISIBLE, ui::Rect::FromSize(0, 0, 200, 100));
    const ui::Window lower = MakeWindow(ui::WS_CHILD | ui::WS_VISIBLE, ui::Rect::FromSize(10, 10, 100, 50), top);
    // upper is created after lower and so lies above it. The point (60, 30) falls inside both.
    const ui::Window upper = MakeWindow(ui::WS_CHILD | ui::WS_VISIBLE, ui::Rect::FromSize(50, 20, 100, 50), top);
    Pump();
    recorder_.Take();
    // upper receives the press at (60 - 50, 30 - 20) = (10, 10) in its own coordinates.
    ui::testing::InjectMouseButton(top, {60, 30}, ui::testing::MouseButton::Right, true);
    // (20, 15) lies only in lower, and (5, 5) in neither child, so these moves go to lower and
    // then to top.
    ui::testing::InjectMouseMove(top, {20, 15});
    ui::testing::InjectMouseMove(top, {5, 5});
    ui::ShowWindow(upper, ui::SW_HIDE);
    // With upper hidden, (60, 30) goes to lower at x = 60 - 10 = 50.
    ui::testing::InjectMouseMove(top, {60, 30});
    Pump();
    std::vector<uitest::Seen> seen;
    for (const auto& s : recorder_.Take()) {
        if (s.message != ui::WM_PAINT) seen.push_back(s);
    }
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].window, upper);
    EXPECT_EQ(seen[0].message, ui::WM_RBUTTONDOWN);
    EXPECT_EQ(seen[0].wParam, ui::MK_RBUTTON);
    EXPECT_EQ(ui::GetXLParam(seen[0].lParam), 10);
    EXPECT_EQ(ui::GetYLParam(seen[0].lParam), 10);
    EXPECT_EQ(seen[1].window, lower);
    EXPECT_EQ(seen[2].window, top);
    EXPECT_EQ(seen[3].window, lower);  // the hidden child lets the input through
    EXPECT_EQ(ui::GetXLParam(seen[3].lParam), 50);
    ui::DestroyWindow(top);
}

// Pointer motion while the thread is busy: a move joins the move to the
// same window still waiting, unless a click came after that one; posted
// messages do not keep them apart.
struct MotionStep {
    // What one step injects: a pointer move, a full click, or a posted WM_USER.
    enum Kind { Move, Click, Post } kind;
    // Index into the test's two windows, the second placed at x = 60.
    int window;  // 0 or 1
    int x;
};

struct MotionSeen {
    int window;
    std::uint32_t message;
    // Set to 0 for WM_USER, which carries no position.
    int x;  // of mouse messages
    bool operator==(const MotionSeen&) const = default;
};

// Lets gtest print a MotionSeen readably when the comparison fails.
void PrintTo(const MotionSeen& s, std::ostream* out) { *out << "{" << s.window << ", " << s.message << ", " << s.x << "}"; }

struct MotionCase {
    const char* name;
    std::vector<MotionStep> steps;
    std::vector<MotionSeen> seen;
};

void PrintTo(const MotionCase& c, std::ostream* out) { *out << c.name; }

class MotionMerging : public testing::TestWithParam<MotionCase> {};

// All steps are queued before a single Pump, so merging happens inside the waiting queue.
TEST_P(MotionMerging, WhileTheThreadIsBusy) {
    const MotionCase& c = GetParam();
    Recorder recorder;
    ScopedClass cls(ui::WindowClass{.name = "Motion", .style = 0, .proc = recorder.Proc()});
    const ui::Window windows[2] = {
        ui::CreateWindow({.className = cls.Name(), .title = "", .style = ui::WS_POPUP | ui::WS_VISIBLE, .rect = ui::Rect::FromSize(0, 0, 50, 50)}),
        ui::CreateWindow({.className = cls.Name(), .title = "", .style = ui::WS_POPUP | ui::WS_VISIBLE, .rect = ui::Rect::FromSize(60, 0, 50, 50)})};
    Pump();
    recorder.Take();
    for (const MotionStep& step : c.steps) {
        const ui::Window w = windows[step.window];
        switch (step.kind) {
        case MotionStep::Move: ui::testing::InjectMouseMove(w, {step.x, 5}); break;
        case MotionStep::Click: ui::testing::InjectClick(w, {step.x, 5}); break;
        case MotionStep::Post: ui::PostMessage(w, ui::WM_USER); break;
        }
    }
    Pump();
    std::vector<MotionSeen> seen;
    for (const uitest::Seen& s : recorder.Take()) {
        if (s.message == ui::WM_PAINT) continue;
        const int x = s.message == ui::WM_USER ? 0 : ui::GetXLParam(s.lParam);
        seen.push_back({s.window == windows[0] ? 0 : 1, s.message, x});
    }
    EXPECT_EQ(seen, c.seen);
    for (ui::Window w : windows) ui::DestroyWindow(w);
}

// Merged moves keep the place of the first move but take the latest position, ahead of a WM_USER
// posted between them. Moves before a click stay apart from it, and a move to the other window
// keeps the moves around it separate.
INSTANTIATE_TEST_SUITE_P(
    Queue, MotionMerging,
    testing::Values(
        MotionCase{"MovesBecomeOneAtTheLatestPlace",
                   {{MotionStep::Move, 0, 1}, {MotionStep::Move, 0, 2}, {MotionStep::Move, 0, 3}},
                   {{0, ui::WM_MOUSEMOVE, 3}}},
        MotionCase{"PostedMessagesDoNotKeepMovesApart",
                   {{MotionStep::Move, 0, 1}, {MotionStep::Post, 0, 0}, {MotionStep::Move, 0, 2}},
                   {{0, ui::WM_MOUSEMOVE, 2}, {0, ui::WM_USER, 0}}},
        MotionCase{"AClickKeepsTheMovesAroundIt",
                   {{MotionStep::Move, 0, 1}, {MotionStep::Click, 0, 4}, {MotionStep::Move, 0, 2}, {MotionStep::Move, 0, 3}},
                   {{0, ui::WM_MOUSEMOVE, 1}, {0, ui::WM_LBUTTONDOWN, 4}, {0, ui::WM_LBUTTONUP, 4}, {0, ui::WM_MOUSEMOVE, 3}}},
        MotionCase{"MovesOverAnotherWindowInBetweenStayApart",
                   {{MotionStep::Move, 0, 1}, {MotionStep::Move, 1, 7}, {MotionStep::Move, 0, 2}},
                   {{0, ui::WM_MOUSEMOVE, 1}, {1, ui::WM_MOUSEMOVE, 7}, {0, ui::WM_MOUSEMOVE, 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, KeysGoToTheFocusWithinTheTopLevelWindow) {
    const ui::Window top = MakeWindow(ui::WS_POPUP, ui::Rect::FromSize(0, 0, 100, 100));
    const ui::Window child = MakeWindow(ui::WS_CHILD | ui::WS_VISIBLE, ui::Rect::FromSize(0, 0, 10, 10), top);
    // top is created hidden. Showing it activates it and gives it the keyboard focus.
    ui::ShowWindow(top, ui::SW_SHOW);  // activates: the keyboard goes to it
    EXPECT_EQ(ui::GetFocus(), top);
    Pump();
    recorder_.Take();
    // The Escape key is injected before the focus changes and arrives at top, so the key's window
    // is taken when it is injected.
    ui::testing::InjectKey(top, ui::VK_ESCAPE, true);
    // SetFocus returns the window that had the focus.
    EXPECT_EQ(ui::SetFocus(child), top);
    ui::testing::InjectKey(top, 'A', true);
    Pump();
    std::vector<uitest::Seen> keys;
    for (const auto& s : recorder_.Take()) {
        if (s.message == ui::WM_KEYDOWN || s.message == ui::WM_SETFOCUS || s.message == ui::WM_KILLFOCUS) keys.push_back(s);
    }
    ASSERT_EQ(keys.size(), 4u);
    // Both focus messages are sent during SetFocus, so they come before the queued keys.
    EXPECT_EQ(keys[0].message, ui::WM_KILLFOCUS);  // sent at once by SetFocus
    EXPECT_EQ(keys[0].window, top);
    EXPECT_EQ(keys[1].message, ui::WM_SETFOCUS);
    EXPECT_EQ(keys[1].window, child);
    EXPECT_EQ(keys[2].window, top);
    EXPECT_EQ(keys[2].wParam, ui::VK_ESCAPE);
    EXPECT_EQ(keys[3].window, child);
    EXPECT_EQ(keys[3].wParam, static_cast<ui::WParam>('A'));
    ui::ShowWindow(top, ui::SW_HIDE);
    // Hiding the top-level window that has the focus leaves no focused window.
    EXPECT_EQ(ui::GetFocus(), ui::Window::None);
    ui::DestroyWindow(top);
}

TEST_F(WindowTest, ClassCursorIsSetBeforeTheWindowSetsItsOwn) {
    ScopedClass handClass(ui::WindowClass{.name = "NoCursor", .style = 0, .proc = {}, .background = std::nullopt, .cursor = ui::Cursor::None});
    const ui::Window top = MakeWindow(ui::WS_POPUP | ui::WS_VISIBLE, ui::Rect::FromSize(0, 0, 100, 100));
    const ui::Window panel = ui::CreateWindow(
        {.className = handClass.Name(), .title = "", .style = ui::WS_CHILD | ui::WS_VISIBLE, .rect = ui::Rect::FromSize(0, 80, 100, 20), .parent = top,
         .proc = [](ui::Window w, std::uint32_t m, ui::WParam wp, ui::LParam lp) -> ui::LResult {
             // The panel picks its own cursor on each move: Hand in its top 10 rows, Arrow below.
             if (m == ui::WM_MOUSEMOVE) ui::SetCursor(ui::GetYLParam(lp) < 10 ? ui::Cursor::Hand : ui::Cursor::Arrow);
             return ui::DefWindowProc(w, m, wp, lp);
         }});
    ui::testing::InjectMouseMove(top, {5, 5});
    // The class cursor is set during the injection itself, before any message is dispatched.
    EXPECT_EQ(ui::testing::CurrentCursor(), ui::Cursor::Arrow);
    // (5, 85) is (5, 5) in the panel's coordinates. Its class cursor is None, and its WM_MOUSEMOVE
    // handler then sets Hand.
    ui::testing::InjectMouseMove(top, {5, 85});
    Pump();
    EXPECT_EQ(ui::testing::CurrentCursor(), ui::Cursor::Hand);
    ui::DestroyWindow(top);
    // Destroying top also destroys its child panel.
    EXPECT_FALSE(ui::IsWindow(panel));
}

TEST_F(WindowTest, SendMessageCallsTheProcedureAtOnce) {
    const ui::Window w = ui::CreateWindow({.className = cls_.Name(), .title = "", .style = ui::WS_POPUP, .rect = {}, .parent = ui::Window::None,
                                           .proc = [](ui::Window, std::uint32_t m, ui::WParam wp, ui::LParam) -> ui::LResult {
                                               return m == ui::WM_USER ? static_cast<ui::LResult>(wp * 2) : 0;
                                           }});
    // The procedure's result is returned directly: 21 * 2 = 42.
    EXPECT_EQ(ui::SendMessage(w, ui::WM_USER, 21), 42);
    ui::DestroyWindow(w);
}

TEST(RegisteredMessages, SameNameSameNumberInTheSystemsRange) {
    // Registered numbers lie from 0xC000 to 0xFFFF. The same name gives the same number, a
    // different name a different one, and an empty name gives 0.
    const std::uint32_t taskbar = platform::ui::RegisterWindowMessage("TaskbarCreated");
    EXPECT_GE(taskbar, 0xC000u);
    EXPECT_LE(taskbar, 0xFFFFu);
    EXPECT_EQ(platform::ui::RegisterWindowMessage("TaskbarCreated"), taskbar);
    EXPECT_NE(platform::ui::RegisterWindowMessage("Other"), taskbar);
    EXPECT_EQ(platform::ui::RegisterWindowMessage(""), 0u);
}

}  // namespace

namespace {

// Polls with a zero timeout, so it never blocks. It is true only when the descriptor has data to
// read.
bool Readable(int descriptor) {
    pollfd entry{descriptor, POLLIN, 0};
    return ::poll(&entry, 1, 0) == 1;
}

// Another event loop waits on the queue's wake descriptor and the time to
// its next timer instead of GetMessage.
TEST_F(WindowTest, WakeDescriptorAndNextTimerForAnotherLoop) {
    platform::ScopedFakeTime time(1000);
    const ui::Window w = MakeWindow(ui::WS_POPUP | ui::WS_VISIBLE);
    ui::PostMessage(w, ui::WM_USER + 1);
    const int descriptor = ui::QueueWakeDescriptor();
    ASSERT_GE(descriptor, 0);
    // Each call on the same thread returns the same descriptor.
    EXPECT_EQ(ui::QueueWakeDescriptor(), descriptor);
    EXPECT_TRUE(Readable(descriptor));  // what waited before it was asked for
    ui::ClearQueueWake();
    EXPECT_FALSE(Readable(descriptor));
    Pump();

    // No timer is set, so there is no time to wait for.
    EXPECT_FALSE(ui::NextQueueTimerMs().has_value());
    ASSERT_EQ(ui::SetTimer(w, 3, 250), 3u);
    // Setting a timer also wakes the descriptor.
    EXPECT_TRUE(Readable(descriptor));
    ui::ClearQueueWake();
    time.time().Advance(100);
    // A 250 ms timer set at 1000, with the clock now at 1100, is due in 250 - 100 = 150 ms.
    EXPECT_EQ(ui::NextQueueTimerMs(), 150u);

    // A post from another thread, and then an invalidation, each make the descriptor readable
    // again after it was cleared.
    std::thread poster([w] { ui::PostMessage(w, ui::WM_USER + 2); });
    poster.join();
    EXPECT_TRUE(Readable(descriptor));
    ui::ClearQueueWake();
    ui::InvalidateRect(w);
    EXPECT_TRUE(Readable(descriptor));
    ui::ClearQueueWake();
    ui::KillTimer(w, 3);
    // Killing the only timer leaves no next timer.
    EXPECT_FALSE(ui::NextQueueTimerMs().has_value());
    ui::DestroyWindow(w);
}

TEST_F(WindowTest, TopLevelWindowsEmbedIntoAForeignWindow) {
    const ui::Window top = MakeWindow();
    const ui::Window child = MakeWindow(ui::WS_CHILD, ui::Rect::FromSize(0, 0, 10, 10), top);
    EXPECT_EQ(ui::EmbeddedParent(top), 0u);
    // Embedding is refused for a child window, for a zero foreign handle, and from a thread other
    // than the owner's.
    EXPECT_FALSE(ui::EmbedWindow(child, 0x400001));
    EXPECT_FALSE(ui::EmbedWindow(top, 0));
    bool otherThread = true;
    std::thread([&] { otherThread = ui::EmbedWindow(top, 0x400001); }).join();
    EXPECT_FALSE(otherThread);
    EXPECT_TRUE(ui::EmbedWindow(top, 0x400001));
    EXPECT_EQ(ui::EmbeddedParent(top), 0x400001u);
    EXPECT_EQ(ui::EmbeddedParent(child), 0u);
    ui::DestroyWindow(top);
    // A destroyed window reports no embedded parent.
    EXPECT_EQ(ui::EmbeddedParent(top), 0u);
}

}  // namespace
