// The cutter's dialog on the headless ui: FormatTime, the window menu and
// its about box, the close button's guard, the job run by the first timer
// tick with the trackbar following it, and a cut that fails.
// File dialogs and message boxes are answered by the test.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "platform/base/tick.h"
#include "platform/ui/dialog.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/testing.h"
#include "platform/ui/window_menu.h"
#include "tests/platform/media/wm_fixtures.h"
#include "tests/support/ffprobe.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"
#include "tests/wmcutter/cut_output.h"
#include "wmcutter/cquillet_dlg.h"

namespace {

namespace ui = platform::ui;
using wmcutter::CQuilletDlg;

TEST(FormatTime, GivesMinutesAndSecondsAndHoursFromOneHourOn) {
    const struct {
        uint32_t ms;
        const char* text;
    } cases[] = {{0, "00:00"},
                 {59'999, "00:59"},
                 {3'599'999, "59:59"},
                 {3'600'000, "01:00:00"},
                 {4'294'967'295u, "1193:02:47"}};
    for (const auto& c : cases) EXPECT_EQ(CQuilletDlg::FormatTime(c.ms), c.text) << c.ms;
}

void Pump() {
    ui::Message message;
    while (ui::PeekMessage(message)) ui::DispatchMessage(message);
}

// A hidden window of the test whose handler runs when one of its messages
// is dispatched (during a modal loop or a cut, too).
class Probe {
public:
    explicit Probe(std::function<void(ui::Window, std::uint32_t)> handler) : handler_(std::move(handler)) {
        ui::RegisterWindowClass(ui::WindowClass{kClass, 0, {}, {}, ui::Cursor::Arrow});
        window_ = ui::CreateWindow(ui::WindowParams{
            kClass, "", ui::WS_POPUP, {}, ui::Window::None,
            [this](ui::Window w, std::uint32_t m, ui::WParam wp, ui::LParam lp) -> ui::LResult {
                handler_(w, m);
                return ui::DefWindowProc(w, m, wp, lp);
            }});
    }
    ~Probe() {
        ui::DestroyWindow(window_);
        ui::UnregisterWindowClass(kClass);
    }
    ui::Window Window() const { return window_; }

private:
    static constexpr const char* kClass = "DialogProbe";
    std::function<void(ui::Window, std::uint32_t)> handler_;
    ui::Window window_ = ui::Window::None;
};

// The dialog made on this thread, with every box and file dialog answered:
// boxes with OK (Yes to a question), file dialogs from `answers` in turn.
class DialogTest : public testing::Test {
protected:
    void Make(const std::string& source = "", const std::string& output = "", const std::string& cutList = "") {
        dialog_.emplace(source, output, cutList, notes_);
        ASSERT_TRUE(dialog_->Create());
        window_ = dialog_->GetSafeHwnd();
        Pump();
    }
    void TearDown() override {
        dialog_.reset();
        Pump();
    }

    void Command(int id) {
        ui::PostMessage(window_, ui::WM_COMMAND, ui::MakeCommand(id, ui::BN_CLICKED),
                        static_cast<ui::LParam>(ui::GetDlgItem(window_, id)));
        Pump();
    }
    ui::LResult Slider(std::uint32_t message, ui::LParam value = 0) {
        return ui::SendMessage(ui::GetDlgItem(window_, CQuilletDlg::IDC_SLIDER), message, 1, value);
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const auto& call : boxes_.Calls()) texts.push_back(call.caption + ": " + call.text);
        return texts;
    }

    testsupport::TempDir folder_;
    std::ostringstream notes_;
    std::vector<std::string> answers_;
    ui::MessageBoxInterceptor boxes_{[](const ui::MessageBoxCall& call) {
        return (call.flags & 0x0F) == ui::MB_YESNO ? ui::IDYES : ui::IDOK;
    }};
    ui::FileDialogInterceptor files_{[this](const ui::FileDialogRequest&) -> std::optional<std::string> {
        if (answers_.empty()) return std::nullopt;
        std::string answer = answers_.front();
        answers_.erase(answers_.begin());
        return answer;
    }};
    std::optional<CQuilletDlg> dialog_;
    ui::Window window_ = ui::Window::None;
};

TEST_F(DialogTest, TheWindowMenuOpensTheAboutBoxOverTheDisabledDialog) {
    Make();
    EXPECT_THAT(ui::WindowMenuItems(window_),
                testing::ElementsAre(testing::_, ui::MenuItem{ui::MF_SEPARATOR, 0, ""},
                                     ui::MenuItem{ui::MF_STRING, CQuilletDlg::IDM_ABOUTBOX, "&About Quillet..."}));
    // The box takes the focus when it shows: its text is read and Enter
    // closes it.
    std::string text;
    bool ownerEnabled = true;
    const Probe probe([&](ui::Window, std::uint32_t message) {
        if (message != ui::WM_USER) return;
        const ui::Window about = ui::GetParent(ui::GetFocus());
        text = ui::GetDlgItemText(about, ui::IDC_STATIC);
        ownerEnabled = ui::IsWindowEnabled(window_);
        ui::testing::InjectKey(about, ui::VK_RETURN, true);
    });
    ui::PostMessage(window_, ui::WM_SYSCOMMAND, CQuilletDlg::IDM_ABOUTBOX);
    ui::PostMessage(probe.Window(), ui::WM_USER);
    Pump();
    EXPECT_EQ(text, "Quillet Version 1.0");
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(ui::IsWindowEnabled(window_));
}

TEST_F(DialogTest, CloseEndsTheDialogOnlyWhileItsButtonIsEnabled) {
    Make();
    ui::EnableWindow(ui::GetDlgItem(window_, ui::IDCANCEL), false);
    ui::PostMessage(window_, ui::WM_CLOSE);
    Pump();
    EXPECT_EQ(ui::DialogResult(window_), std::nullopt);
    EXPECT_TRUE(ui::IsWindowVisible(window_));
    ui::EnableWindow(ui::GetDlgItem(window_, ui::IDCANCEL), true);
    Command(ui::IDCANCEL);
    EXPECT_EQ(ui::DialogResult(window_), ui::IDCANCEL);
}

TEST_F(DialogTest, ACutThatFailsSaysWhyInsteadOfDone) {
    const std::filesystem::path source = mediatest::RecorderFormatFile();  // made before any limit
    const struct {
        const char* name;
        std::filesystem::path output;
        std::optional<uint64_t> fileSizeLimit;
        const char* why;
    } cases[] = {
        {"a missing folder", folder_ / "missing" / "out.wmv", std::nullopt,
         "cannot be written (making the file failed: No such file or directory)"},
        // A full disk fails the same way.
        {"a write past the file size limit", folder_ / "out.wmv", 20'000,
         "cannot be written (writing the data failed: File too large); no output is left"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Make();
        answers_ = {source.string(), c.output.string()};
        Command(ui::IDOK);
        Slider(ui::TBM_SETPOS, 1'000);
        Command(CQuilletDlg::IDC_TAKE_START);
        Slider(ui::TBM_SETPOS, 2'000);
        Command(CQuilletDlg::IDC_TAKE_END);
        {
            std::optional<testsupport::FileSizeLimit> limit;
            if (c.fileSizeLimit) limit.emplace(*c.fileSizeLimit);
            Command(CQuilletDlg::IDC_CUT);
        }
        const std::vector<std::string> texts = BoxTexts();
        ASSERT_FALSE(texts.empty());
        EXPECT_THAT(texts.back(), testing::StartsWith("Quillet: 切割失败!\n"));
        EXPECT_THAT(texts.back(), testing::HasSubstr(c.why));
        EXPECT_FALSE(std::filesystem::exists(c.output));
        EXPECT_TRUE(cuttest::TempFilesIn(folder_.path(), "out.wmv.").empty());
        // The buttons work again.
        for (const int id : {CQuilletDlg::IDC_CUT, int{ui::IDCANCEL}, int{ui::IDOK}}) {
            EXPECT_TRUE(ui::IsWindowEnabled(ui::GetDlgItem(window_, id))) << id;
        }
    }
}

TEST_F(DialogTest, WithACutListTheFirstTickRunsTheJobOverTheSourcesRange) {
    platform::ScopedFakeTime time(1'000);
    const std::filesystem::path source = mediatest::CutSourceFile();
    cuttest::WriteCutList(folder_ / "cut.ini", {"10=20"});
    Make(source.string(), (folder_ / "out.wmv").string(), (folder_ / "cut.ini").string());
    EXPECT_FALSE(std::filesystem::exists(folder_ / "out.wmv"));

    // A probe's timer falls due with the dialog's, so its tick runs during
    // the job's copy: it sees the dialog then and tries the source button.
    struct During {
        ui::LResult rangeMax = 0;
        bool buttonsEnabled = true;
    } during;
    const Probe probe([&](ui::Window w, std::uint32_t message) {
        if (message != ui::WM_TIMER) return;
        ui::KillTimer(w, 1);
        during.rangeMax = Slider(ui::TBM_GETRANGEMAX);
        for (const int id : {CQuilletDlg::IDC_CUT, int{ui::IDCANCEL}, int{ui::IDOK}}) {
            during.buttonsEnabled = during.buttonsEnabled && ui::IsWindowEnabled(ui::GetDlgItem(window_, id));
        }
        const ui::Rect button = ui::GetWindowRect(ui::GetDlgItem(window_, ui::IDOK));
        const ui::Rect box = ui::GetWindowRect(window_);
        ui::testing::InjectClick(window_, {button.left - box.left + 5, button.top - box.top + 5});
    });
    ui::SetTimer(probe.Window(), 1, 100);
    time.time().Advance(100);
    Pump();

    const uint32_t duration = 60'000;
    EXPECT_NEAR(double(during.rangeMax), duration, 200);
    EXPECT_FALSE(during.buttonsEnabled);
    EXPECT_TRUE(files_.Requests().empty());  // the click found the source button disabled
    // After the job: the source shown, the trackbar at the copy's end, and
    // the output without the span.
    EXPECT_EQ(ui::GetDlgItemText(window_, CQuilletDlg::IDC_SOURCE), source.string());
    EXPECT_GT(Slider(ui::TBM_GETPOS), 59'000);
    EXPECT_EQ(ui::GetDlgItemText(window_, CQuilletDlg::IDC_DURATION), "01:00");
    EXPECT_NEAR(testsupport::ProbeWithFfprobe(folder_ / "out.wmv").duration, 50.0, 0.2);
    EXPECT_TRUE(boxes_.Calls().empty());
}

}  // namespace
