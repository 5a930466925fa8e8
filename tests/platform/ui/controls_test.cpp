// Dialogs and their controls on the headless back end: buttons, the edit
// box, the trackbar, the list box, the default dialog keys, the modal loop
// with its disabled owner, the window menu and the file dialog's rules.
#include "platform/ui/device_context.h"
#include "platform/ui/dialog.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/testing.h"
#include "platform/ui/window_menu.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/temp_dir.h"

#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

namespace ui = platform::ui;
using testing::ElementsAre;
using uitest::Pump;

// Control ids of the dialog below. Only OK, Cancel and the edit box have WS_TABSTOP, which the Tab
// test relies on.
constexpr int kTake = 1002;
constexpr int kEdit = 1000;
constexpr int kTrack = 1001;
constexpr int kList = 1003;

// What reached the dialog from its controls.
struct Heard {
    // For WM_SYSCOMMAND this holds the command, and code is then 0.
    std::uint32_t message;
    // For WM_HSCROLL this is always kTrack, since the trackbar is the only control that sends it.
    int id;
    unsigned code;
    bool operator==(const Heard&) const = default;
};

class Controls : public testing::Test {
protected:
    void SetUp() override {
        // Template rectangles are in the dialog's coordinates; Click converts window rectangles
        // back to them.
        dialog_ = ui::CreateDialogWindow(
            ui::DialogTemplate{"Test",
                               ui::Size{400, 300},
                               {{ui::IDOK, ui::kButtonClass, "OK", ui::BS_DEFPUSHBUTTON | ui::WS_TABSTOP,
                                 ui::Rect::FromSize(10, 10, 80, 26)},
                                {ui::IDCANCEL, ui::kButtonClass, "Cancel", ui::WS_TABSTOP,
                                 ui::Rect::FromSize(100, 10, 80, 26)},
                                {kTake, ui::kButtonClass, "Take", 0, ui::Rect::FromSize(190, 10, 80, 26)},
                                {kEdit, ui::kEditClass, "", ui::WS_TABSTOP, ui::Rect::FromSize(10, 50, 200, 26)},
                                {kTrack, ui::kTrackbarClass, "", ui::TBS_ENABLESELRANGE,
                                 ui::Rect::FromSize(10, 90, 216, 32)},
                                {kList, ui::kListBoxClass, "", 0, ui::Rect::FromSize(10, 130, 200, 80)}}},
            ui::Window::None, [this](ui::Window w, std::uint32_t m, ui::WParam wp, ui::LParam lp) {
                // Every message goes through Handle, which only records and then leaves default
                // handling to the dialog.
                return Handle(w, m, wp, lp);
            });
        ASSERT_NE(dialog_, ui::Window::None);
        ui::ShowWindow(dialog_, ui::SW_SHOW);
        // Pumping lets the first show and paint finish; heard_ is then cleared, so setup
        // notifications such as custom-draw do not count.
        Pump();
        heard_.clear();
    }
    void TearDown() override {
        ui::DestroyWindow(dialog_);
        Pump();
    }

    std::optional<ui::LResult> Handle(ui::Window, std::uint32_t message, ui::WParam wParam, ui::LParam lParam) {
        if (message == ui::WM_COMMAND) {
            // The control id is in the low word of wParam and the notification code in the high
            // word.
            heard_.push_back(Heard{message, static_cast<int>(ui::LoWord(static_cast<ui::LParam>(wParam))),
                                   ui::HiWord(static_cast<ui::LParam>(wParam))});
        } else if (message == ui::WM_HSCROLL) {
            heard_.push_back(Heard{message, kTrack, ui::LoWord(static_cast<ui::LParam>(wParam))});
        } else if (message == ui::WM_NOTIFY) {
            // WM_NOTIFY carries a pointer to a NotifyHeader in lParam.
            const auto* header = reinterpret_cast<const ui::NotifyHeader*>(lParam);
            heard_.push_back(Heard{message, header->id, header->code});
            // Reading the position while the notification is handled shows the value being
            // painted.
            positionWhenPainted_ = static_cast<int>(ui::SendMessage(header->from, ui::TBM_GETPOS));
        } else if (message == ui::WM_SYSCOMMAND) {
            heard_.push_back(Heard{message, static_cast<int>(wParam), 0});
        } else if (message == ui::WM_USER && onUser_) {
            // onUser_ lets a test run steps from inside the message loop, e.g. while a menu is
            // open.
            onUser_();
        }
        return std::nullopt;
    }

    // A click at the centre of the control, or at a point of it.
    void Click(int id, std::optional<ui::Point> at = std::nullopt) {
        const ui::Window control = ui::GetDlgItem(dialog_, id);
        // Injected points are relative to the dialog's window rectangle, so the control's screen
        // rectangle is shifted by the dialog's origin.
        const ui::Rect place = ui::GetWindowRect(control).Offset(-ui::GetWindowRect(dialog_).left,
                                                                 -ui::GetWindowRect(dialog_).top);
        // `at` is relative to the control's top-left; without it the centre is used.
        const ui::Point point = at ? ui::Point{place.left + at->x, place.top + at->y}
                                   : ui::Point{place.left + place.Width() / 2, place.top + place.Height() / 2};
        ui::testing::InjectClick(dialog_, point);
        Pump();
    }
    void Key(std::uint32_t key) {
        // A press and a release make one key stroke; Pump then delivers both.
        ui::testing::InjectKey(dialog_, key, true);
        ui::testing::InjectKey(dialog_, key, false);
        Pump();
    }
    ui::LResult Track(std::uint32_t message, ui::LParam value = 0) {
        // Sent synchronously to the trackbar, returning its answer.
        return ui::SendMessage(ui::GetDlgItem(dialog_, kTrack), message, 1, value);
    }

    ui::Window dialog_ = ui::Window::None;
    std::vector<Heard> heard_;
    int positionWhenPainted_ = -1;
    std::function<void()> onUser_;
};

TEST_F(Controls, AButtonClicksOnlyWhenEnabledAndReleasedOverIt) {
    Click(kTake);
    EXPECT_THAT(heard_, ElementsAre(Heard{ui::WM_COMMAND, kTake, ui::BN_CLICKED}));
    heard_.clear();

    // Pressed, then released over another control: no click.
    const ui::Rect take = ui::GetWindowRect(ui::GetDlgItem(dialog_, kTake));
    const ui::Rect box = ui::GetWindowRect(dialog_);
    // Pressed 5 pixels inside Take, then released at (5, 280), which lies outside every control.
    ui::testing::InjectMouseButton(dialog_, {take.left - box.left + 5, take.top - box.top + 5},
                                   ui::testing::MouseButton::Left, true);
    ui::testing::InjectMouseButton(dialog_, {5, 280}, ui::testing::MouseButton::Left, false);
    Pump();
    EXPECT_TRUE(heard_.empty());

    // EnableWindow returns true only when the window was disabled before, as this call and the one
    // below show.
    EXPECT_FALSE(ui::EnableWindow(ui::GetDlgItem(dialog_, kTake), false));
    Click(kTake);
    EXPECT_TRUE(heard_.empty());
    EXPECT_TRUE(ui::EnableWindow(ui::GetDlgItem(dialog_, kTake), true));
    ui::SetFocus(ui::GetDlgItem(dialog_, kTake));
    // Space on a focused button clicks it like a mouse release over it.
    Key(ui::VK_SPACE);
    EXPECT_THAT(heard_, ElementsAre(Heard{ui::WM_COMMAND, kTake, ui::BN_CLICKED}));
}

struct DialogKeyCase {
    const char* name;
    // 0 means that WM_CLOSE is posted instead of a key being pressed.
    std::uint32_t key;  // 0: the frame's close instead
    bool okDisabled;
    // No value means the dialog keeps running and stays visible.
    std::optional<int> result;
};

class DialogKeys : public Controls, public testing::WithParamInterface<DialogKeyCase> {};

TEST_P(DialogKeys, EndTheDialogAsTheDefaultHandlingSays) {
    const DialogKeyCase& c = GetParam();
    ui::EnableWindow(ui::GetDlgItem(dialog_, ui::IDOK), !c.okDisabled);
    // Keys reach the dialog through the control that has the focus.
    ui::SetFocus(ui::GetDlgItem(dialog_, kEdit));
    if (c.key != 0) {
        Key(c.key);
    } else {
        ui::PostMessage(dialog_, ui::WM_CLOSE);
        Pump();
    }
    EXPECT_EQ(ui::DialogResult(dialog_), c.result);
    // Ending the dialog hides it, so visibility is the opposite of having a result.
    EXPECT_EQ(ui::IsWindowVisible(dialog_), !c.result.has_value());
}

// Enter ends with IDOK only while OK is enabled; Escape and the frame's close both end with
// IDCANCEL.
INSTANTIATE_TEST_SUITE_P(Keys, DialogKeys,
                         testing::Values(DialogKeyCase{"Enter", ui::VK_RETURN, false, ui::IDOK},
                                         DialogKeyCase{"EnterWithTheDefaultDisabled", ui::VK_RETURN, true, {}},
                                         DialogKeyCase{"Escape", ui::VK_ESCAPE, false, ui::IDCANCEL},
                                         DialogKeyCase{"FrameClose", 0, false, ui::IDCANCEL}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Controls, TabMovesTheFocusOverEnabledTabStops) {
    ui::SetFocus(ui::GetDlgItem(dialog_, ui::IDOK));
    // From OK, Tab skips the disabled Cancel and Take, which has no tab stop, landing on the edit
    // box; from there the trackbar and list box have no tab stop, so it wraps to OK.
    ui::EnableWindow(ui::GetDlgItem(dialog_, ui::IDCANCEL), false);
    Key(ui::VK_TAB);
    EXPECT_EQ(ui::GetFocus(), ui::GetDlgItem(dialog_, kEdit));
    Key(ui::VK_TAB);
    EXPECT_EQ(ui::GetFocus(), ui::GetDlgItem(dialog_, ui::IDOK));
}

TEST_F(Controls, TheEditBoxTakesTypedTextUnlessReadOnly) {
    ui::SetFocus(ui::GetDlgItem(dialog_, kEdit));
    // 2 ASCII bytes and two characters of 3 bytes each make 8 bytes; text is injected at the
    // dialog and reaches the focused control.
    ui::testing::InjectText(dialog_, "ab文件");
    Pump();
    EXPECT_EQ(ui::GetDlgItemText(dialog_, kEdit), "ab文件");
    Key(ui::VK_BACK);  // the last character, all three of its bytes
    EXPECT_EQ(ui::GetDlgItemText(dialog_, kEdit), "ab文");
    // The last notification heard is the edit box's change.
    EXPECT_EQ(heard_.back(), (Heard{ui::WM_COMMAND, kEdit, ui::EN_CHANGE}));

    // A child of the dialog with id 7 that is created read-only and focused below.
    const ui::Window readOnly = ui::CreateWindow(ui::WindowParams{ui::kEditClass, "fixed",
                                                                  ui::WS_CHILD | ui::WS_VISIBLE | ui::ES_READONLY,
                                                                  ui::Rect::FromSize(10, 220, 200, 26), dialog_, {}, 7});
    ui::SetFocus(readOnly);
    ui::testing::InjectText(dialog_, "x");
    Key(ui::VK_BACK);
    EXPECT_EQ(ui::GetWindowText(readOnly), "fixed");
}

TEST_F(Controls, TheTrackbarKeepsItsPositionInItsRange) {
    // Without a set range the maximum is 100.
    EXPECT_EQ(Track(ui::TBM_GETRANGEMAX), 100);  // the default range
    Track(ui::TBM_SETRANGEMAX, 60'000);
    // Positions are clamped: 70000 to the maximum of 60000 and -5 to 0.
    Track(ui::TBM_SETPOS, 70'000);
    EXPECT_EQ(Track(ui::TBM_GETPOS), 60'000);
    Track(ui::TBM_SETPOS, -5);
    EXPECT_EQ(Track(ui::TBM_GETPOS), 0);
    Track(ui::TBM_SETPOS, 30'000);
    // Shrinking the range pulls the position 30000 down to the new maximum.
    Track(ui::TBM_SETRANGEMAX, 20'000);
    EXPECT_EQ(Track(ui::TBM_GETPOS), 20'000);
    Track(ui::TBM_SETSELSTART, 1'000);
    Track(ui::TBM_SETSELEND, 2'000);
    EXPECT_EQ(Track(ui::TBM_GETSELSTART), 1'000);
    EXPECT_EQ(Track(ui::TBM_GETSELEND), 2'000);
    // Painting tells the parent first, with the position then shown.
    Pump();
    EXPECT_THAT(heard_, testing::Contains(Heard{ui::WM_NOTIFY, kTrack, ui::NM_CUSTOMDRAW}));
    EXPECT_EQ(positionWhenPainted_, 20'000);
}

TEST_F(Controls, TheTrackbarFollowsClicksDragsAndKeys) {
    Track(ui::TBM_SETRANGEMAX, 1'000);
    // The channel runs from 13 to 203 of the 216 pixels: a click at its
    // middle puts the thumb there.
    Click(kTrack, ui::Point{108, 16});
    EXPECT_EQ(Track(ui::TBM_GETPOS), 500);
    EXPECT_THAT(heard_, testing::IsSupersetOf({Heard{ui::WM_HSCROLL, kTrack, ui::TB_THUMBTRACK},
                                               Heard{ui::WM_HSCROLL, kTrack, ui::TB_THUMBPOSITION},
                                               Heard{ui::WM_HSCROLL, kTrack, ui::TB_ENDTRACK}}));
    // A drag past the control's end, over other controls, stays with it.
    const ui::Rect track = ui::GetWindowRect(ui::GetDlgItem(dialog_, kTrack));
    const ui::Rect box = ui::GetWindowRect(dialog_);
    // The thumb now sits at the middle, at (108, 16) of the trackbar, converted to dialog
    // coordinates.
    const ui::Point thumb{track.left - box.left + 108, track.top - box.top + 16};
    ui::testing::InjectMouseButton(dialog_, thumb, ui::testing::MouseButton::Left, true);
    Pump();
    // (390, 170) is past the trackbar's right end at x 226 and over the list box, yet the trackbar
    // holds the capture and moves to its maximum.
    ui::testing::InjectMouseMove(dialog_, {390, 170});
    Pump();
    EXPECT_EQ(Track(ui::TBM_GETPOS), 1'000);
    ui::testing::InjectMouseButton(dialog_, {390, 170}, ui::testing::MouseButton::Left, false);
    Pump();
    // Releasing the button gives up the capture.
    EXPECT_EQ(ui::GetCapture(), ui::Window::None);

    // Home gives 0, Right adds 1, Next adds 200 here, End gives the maximum and Left subtracts 1.
    for (const auto& [key, position] : {std::pair{ui::VK_HOME, 0}, {ui::VK_RIGHT, 1}, {ui::VK_NEXT, 201},
                                        {ui::VK_END, 1'000}, {ui::VK_LEFT, 999}}) {
        Key(key);
        EXPECT_EQ(Track(ui::TBM_GETPOS), position) << "key " << key;
    }
}

TEST_F(Controls, TheListBoxSelectsAndTellsItsParent) {
    const ui::Window list = ui::GetDlgItem(dialog_, kList);
    for (const std::string line : {"../", "a/", "one.wmv", "two.wmv", "three.wmv", "four.wmv"}) {
        // The text is passed as a pointer to a std::string in lParam.
        ui::SendMessage(list, ui::LB_ADDSTRING, 0, reinterpret_cast<ui::LParam>(&line));
    }
    // Rows of the font's height and 2 pixels, 2 pixels below the top.
    const int row = ui::DeviceContext::MeasureText("M").height + 2;
    Click(kList, ui::Point{40, 2 + row + row / 2});
    EXPECT_EQ(ui::SendMessage(list, ui::LB_GETCURSEL), 1);
    EXPECT_THAT(heard_, ElementsAre(Heard{ui::WM_COMMAND, kList, ui::LBN_SELCHANGE}));
    heard_.clear();
    // The same point in dialog coordinates (the list box starts at 10, 130), so this second click
    // counts as a double click.
    ui::testing::InjectClick(dialog_, ui::Point{50, 130 + 2 + row + row / 2});
    Pump();
    EXPECT_THAT(heard_, ElementsAre(Heard{ui::WM_COMMAND, kList, ui::LBN_DBLCLK}));

    // Moving down past the rows in view scrolls them.
    Key(ui::VK_END);
    EXPECT_EQ(ui::SendMessage(list, ui::LB_GETCURSEL), 5);
    EXPECT_GT(ui::SendMessage(list, ui::LB_GETTOPINDEX), 0);
    std::string text;
    // LB_GETTEXT writes into the std::string pointed to by lParam.
    ui::SendMessage(list, ui::LB_GETTEXT, 5, reinterpret_cast<ui::LParam>(&text));
    EXPECT_EQ(text, "four.wmv");
}

TEST_F(Controls, AModalDialogDisablesItsOwnerUntilItEnds) {
    bool shown = false;
    // The modal dialog is owned by dialog_, which stays disabled while it runs.
    const ui::Window modal = ui::CreateDialogWindow(
        ui::DialogTemplate{"Modal", ui::Size{200, 100}, {}}, dialog_,
        [&](ui::Window w, std::uint32_t m, ui::WParam, ui::LParam) -> std::optional<ui::LResult> {
            if (m == ui::WM_PAINT && !shown) {
                // Shown: the owner's button is clicked, then Esc ends it.
                shown = true;
                // (230, 23) is the centre of Take; the owner is disabled, so this click must not
                // be heard.
                ui::testing::InjectClick(dialog_, ui::Point{230, 23});
                ui::testing::InjectKey(w, ui::VK_ESCAPE, true);
            }
            return std::nullopt;
        });
    // Escape ends the modal loop, which returns the dialog's result.
    EXPECT_EQ(ui::RunModalDialog(modal), ui::IDCANCEL);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(heard_.empty());
    // The owner is enabled again once the modal dialog ends.
    EXPECT_TRUE(ui::IsWindowEnabled(dialog_));
    ui::DestroyWindow(modal);
    // The same click now reaches Take, proving it was only blocked while the modal dialog ran.
    Click(kTake);
    EXPECT_THAT(heard_, ElementsAre(Heard{ui::WM_COMMAND, kTake, ui::BN_CLICKED}));
}

TEST_F(Controls, TheWindowMenuSendsTheChosenCommand) {
    // Items are appended after the window menu's own close item.
    ui::AppendWindowMenuItem(dialog_, ui::MF_SEPARATOR, 0, "");
    ui::AppendWindowMenuItem(dialog_, ui::MF_STRING, 16, "&About Test...");
    EXPECT_THAT(ui::WindowMenuItems(dialog_),
                ElementsAre(ui::MenuItem{ui::MF_STRING, ui::SC_CLOSE, "关闭(&C)"},
                            ui::MenuItem{ui::MF_SEPARATOR, 0, ""}, ui::MenuItem{ui::MF_STRING, 16, "&About Test..."}));
    // While the menu is open: down twice (over the separator) and Enter.
    onUser_ = [] {
        for (const std::uint32_t key : {ui::VK_DOWN, ui::VK_DOWN, ui::VK_RETURN}) {
            ui::testing::InjectKey(ui::GetFocus(), key, true);
        }
    };
    ui::testing::InjectClick(dialog_, ui::Point{300, 280}, ui::testing::MouseButton::Right);
    ui::PostMessage(dialog_, ui::WM_USER);
    Pump();
    // The chosen item's id 16 arrives as a WM_SYSCOMMAND to the dialog.
    EXPECT_THAT(heard_, ElementsAre(Heard{ui::WM_SYSCOMMAND, 16, 0}));

    // Esc closes it without a command.
    heard_.clear();
    onUser_ = [] { ui::testing::InjectKey(ui::GetFocus(), ui::VK_ESCAPE, true); };
    ui::testing::InjectClick(dialog_, ui::Point{300, 280}, ui::testing::MouseButton::Right);
    ui::PostMessage(dialog_, ui::WM_USER);
    Pump();
    EXPECT_TRUE(heard_.empty());
    // Closing the menu leaves the dialog open.
    EXPECT_TRUE(ui::IsWindowVisible(dialog_));
}

TEST(FileFilter, TakesTheFirstPairAndMatchesWithoutCase) {
    // Pairs are separated by '|' and patterns by ';'; only the first pair is taken.
    const ui::FileFilter filter = ui::FirstFilter("WMV file(*.wmv)|*.wmv;*.asf|All|*.*||");
    EXPECT_EQ(filter.description, "WMV file(*.wmv)");
    EXPECT_THAT(filter.patterns, ElementsAre("*.wmv", "*.asf"));
    EXPECT_TRUE(filter.Matches("Lesson.WMV"));
    // Matching covers the whole name and ignores case, so a trailing ".txt" fails.
    EXPECT_FALSE(filter.Matches("lesson.wmv.txt"));
    // An empty filter matches every name.
    EXPECT_TRUE(ui::FirstFilter("").Matches("anything"));
}

struct CompletionCase {
    const char* name;
    bool save;
    std::string typed;  // "@" stands for the test's folder
    // The answer is returned by every message box shown during the call.
    int answer;         // to an overwrite question; 0: none asked
    std::optional<std::string> path;
};

class FileNameCompletion : public testing::TestWithParam<CompletionCase> {};

TEST_P(FileNameCompletion, FollowsTheDialogsRules) {
    const CompletionCase& c = GetParam();
    testsupport::TempDir folder;
    // The existing file that the overwrite cases collide with.
    std::ofstream(folder / "taken.wmv") << "x";
    const auto here = [&](std::string text) {
        // Only the first '@' is replaced with the temporary folder.
        if (const std::size_t at = text.find('@'); at != std::string::npos) text.replace(at, 1, folder.path().string());
        return text;
    };
    // Stands in for the user's answer and records each message box shown.
    ui::MessageBoxInterceptor boxes([&](const ui::MessageBoxCall&) { return c.answer; });
    const ui::FileDialogRequest request{ui::Window::None, c.save, "wmv", "WMV file(*.wmv)|*.wmv||",
                                        ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT, folder.path().string()};
    // Returns the typed text as if the user had entered it in the dialog.
    ui::FileDialogInterceptor dialogs([&](const ui::FileDialogRequest&) { return here(c.typed); });
    const std::optional<std::string> path = ui::GetFileName(request);
    // The expected path is expanded the same way; no value means the dialog gave no file.
    EXPECT_EQ(path, c.path ? std::optional(here(*c.path)) : std::nullopt);
    if (c.answer != 0) {
        ASSERT_EQ(boxes.Calls().size(), 1u);
        // The question names the file being replaced.
        EXPECT_EQ(boxes.Calls()[0].text, "taken.wmv 已存在。\n要替换它吗？");
    } else {
        EXPECT_TRUE(boxes.Calls().empty());
    }
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Requests()[0].save, c.save);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileNameCompletion,
    testing::Values(CompletionCase{"RelativeGetsTheFolderAndExtension", false, "clip", 0, "@/clip.wmv"},
                    CompletionCase{"AnExtensionIsKept", false, "clip.WMV", 0, "@/clip.WMV"},
                    CompletionCase{"AbsoluteStaysWhereItPoints", false, "@/sub/x", 0, "@/sub/x.wmv"},
                    CompletionCase{"OpeningAnExistingFileAsksNothing", false, "taken", 0, "@/taken.wmv"},
                    CompletionCase{"ReplacingIsConfirmed", true, "taken", ui::IDYES, "@/taken.wmv"},
                    CompletionCase{"ReplacingIsRefused", true, "taken.wmv", ui::IDNO, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileDialog, HeadlessWithoutAnInterceptorIsCancelled) {
    // With no interceptor the headless dialog prints one line with its title to stderr and returns
    // no file.
    testing::internal::CaptureStderr();
    EXPECT_EQ(ui::GetFileName(ui::FileDialogRequest{.save = true}), std::nullopt);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "file dialog: 另存为\n");
}

}  // namespace
