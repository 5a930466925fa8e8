// The cutter's dialog on a real X server (a private Xvfb), worked as a
// person would with XTest clicks: a source chosen (the file dialogs are
// answered by the test), its duration shown, start and end points taken
// from the trackbar (an end before the start refused with its box), and a
// cut into a chosen output that ffprobe reads with the span removed, "完成!"
// shown, the trackbar moving and the window repainting during the copy. A
// screenshot of the dialog is kept as quillet_dialog.png with the test
// output.
// gtest and the test support first: Xlib defines macros (None, Bool) that
// their headers would trip on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <stdlib.h>

#include <chrono>
#include <functional>
#include <set>
#include <sstream>

#include "platform/ui/control_messages.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/screen.h"
#include "tests/platform/media/wm_fixtures.h"
#include "tests/support/ffprobe.h"
#include "tests/support/private_x_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x11/x_pixels.h"
#include "tests/wmcutter/cut_output.h"
#include "wmcutter/cquillet_dlg.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
// Xlib's None would clash with Window::None.
#undef None

namespace {

namespace ui = platform::ui;
using wmcutter::CQuilletDlg;

constexpr uint32_t kToTheEnd = 4'000'000'000u;  // a last segment's end; nothing follows it

// Dispatches this thread's messages until `done` holds; false when it does
// not within a guard time that only a hang reaches.
bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const int wake = ui::QueueWakeDescriptor();
    for (;;) {
        ui::ClearQueueWake();
        ui::Message message;
        while (ui::PeekMessage(message)) ui::DispatchMessage(message);
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        pollfd descriptor{wake, POLLIN, 0};
        poll(&descriptor, 1, 50);
    }
}

// Notes the trackbar's position and the position text each time its timer
// runs, with whether a cut was going on (the cut button disabled).
class Watcher {
public:
    explicit Watcher(ui::Window dialog) : dialog_(dialog) {
        ui::RegisterWindowClass(ui::WindowClass{kClass, 0, {}, {}, ui::Cursor::Arrow});
        window_ = ui::CreateWindow(ui::WindowParams{
            kClass, "", ui::WS_POPUP, {}, ui::Window::None,
            [this](ui::Window w, std::uint32_t m, ui::WParam wp, ui::LParam lp) -> ui::LResult {
                if (m == ui::WM_TIMER && !ui::IsWindowEnabled(ui::GetDlgItem(dialog_, CQuilletDlg::IDC_CUT))) {
                    positions.push_back(ui::SendMessage(ui::GetDlgItem(dialog_, CQuilletDlg::IDC_SLIDER),
                                                        ui::TBM_GETPOS));
                    texts.insert(ui::GetDlgItemText(dialog_, CQuilletDlg::IDC_POSITION));
                }
                return ui::DefWindowProc(w, m, wp, lp);
            }});
        ui::SetTimer(window_, 1, 1);
    }
    ~Watcher() {
        ui::DestroyWindow(window_);
        ui::UnregisterWindowClass(kClass);
    }

    std::vector<ui::LResult> positions;
    std::set<std::string> texts;

private:
    static constexpr const char* kClass = "CutWatcher";
    ui::Window dialog_;
    ui::Window window_ = ui::Window::None;
};

// The test's own X server. The ui takes its display at its first call and
// keeps it to the process's end, when it closes it: the server, made
// before that call, outlives it and ends after it.
const testsupport::PrivateXServer& Server() {
    static const testsupport::PrivateXServer server(1024, 768);
    return server;
}

class DialogX11 : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_THROW(Server()) << "Xvfb did not start";
        // Before the first call into the ui, which picks its display.
        setenv("DISPLAY", Server().DisplayName().c_str(), 1);
        ASSERT_EQ(ui::ActiveBackend(), ui::Backend::X11);
        display_ = XOpenDisplay(Server().DisplayName().c_str());
        ASSERT_NE(display_, nullptr);
    }
    void TearDown() override {
        if (display_ != nullptr) XCloseDisplay(display_);
    }

    // The X window titled `title`, once one is mapped.
    ::Window MappedWindow(const std::string& title) {
        ::Window found = 0, root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count);
        for (unsigned i = 0; i < count && found == 0; ++i) {
            char* name = nullptr;
            XWindowAttributes attributes;
            if (XFetchName(display_, children[i], &name) && name != nullptr) {
                if (title == name && XGetWindowAttributes(display_, children[i], &attributes) &&
                    attributes.map_state == IsViewable) {
                    found = children[i];
                }
                XFree(name);
            }
        }
        if (children != nullptr) XFree(children);
        return found;
    }

    // A left click at a point of the dialog's client area, through XTest.
    void Click(ui::Window dialog, int x, int y) {
        const ui::Rect place = ui::GetWindowRect(dialog);
        XTestFakeMotionEvent(display_, -1, place.left + x, place.top + y, CurrentTime);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XFlush(display_);
    }
    // A click at the middle of the control.
    void ClickControl(ui::Window dialog, int id) {
        const ui::Rect control = ui::GetWindowRect(ui::GetDlgItem(dialog, id));
        const ui::Rect place = ui::GetWindowRect(dialog);
        Click(dialog, control.left - place.left + control.Width() / 2, control.top - place.top + control.Height() / 2);
    }
    // A click on the trackbar's channel at `fraction` of its length, and
    // the position it gave.
    ui::LResult ClickTrackbar(ui::Window dialog, double fraction) {
        const ui::Window slider = ui::GetDlgItem(dialog, CQuilletDlg::IDC_SLIDER);
        const ui::LResult before = ui::SendMessage(slider, ui::TBM_GETPOS);
        const ui::Rect control = ui::GetWindowRect(slider);
        const ui::Rect place = ui::GetWindowRect(dialog);
        // The channel runs 13 pixels in from either end.
        const int x = 13 + static_cast<int>(fraction * (control.Width() - 26));
        Click(dialog, control.left - place.left + x, control.top - place.top + control.Height() / 2);
        // The release too must be handled before the next click: until then
        // the trackbar holds the mouse capture, and a click meant for a
        // button would go to it.
        EXPECT_TRUE(PumpUntil([&] {
            return ui::SendMessage(slider, ui::TBM_GETPOS) != before && ui::GetCapture() == ui::Window::None;
        }));
        return ui::SendMessage(slider, ui::TBM_GETPOS);
    }

    Display* display_ = nullptr;
};

TEST_F(DialogX11, ChoosesASourceTakesItsPointsAndCutsTheSpanOut) {
    testsupport::TempDir folder;
    const std::filesystem::path source = mediatest::CutSourceFile();
    const std::filesystem::path output = folder / "out.wmv";
    std::vector<std::string> answers{source.string(), output.string()};
    ui::FileDialogInterceptor files([&](const ui::FileDialogRequest&) -> std::optional<std::string> {
        std::string answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    });
    ui::MessageBoxInterceptor boxes;
    const auto boxTexts = [&] {
        std::vector<std::string> texts;
        for (const auto& call : boxes.Calls()) texts.push_back(call.caption + ": " + call.text);
        return texts;
    };

    std::ostringstream notes;
    CQuilletDlg dialog("", "", "", notes);
    ASSERT_TRUE(dialog.Create());
    const ui::Window window = dialog.GetSafeHwnd();
    const auto text = [&](int id) { return ui::GetDlgItemText(window, id); };
    ::Window xid = 0;
    ASSERT_TRUE(PumpUntil([&] { return (xid = MappedWindow("Quillet")) != 0; }));

    // The desktop gets the 32 x 32 program icon.
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* icon = nullptr;
    ASSERT_EQ(XGetWindowProperty(display_, xid, XInternAtom(display_, "_NET_WM_ICON", False), 0, 2, False,
                                 XA_CARDINAL, &type, &format, &items, &after, &icon),
              Success);
    ASSERT_EQ(items, 2u);
    EXPECT_EQ(reinterpret_cast<long*>(icon)[0], 32);
    EXPECT_EQ(reinterpret_cast<long*>(icon)[1], 32);
    XFree(icon);

    ClickControl(window, ui::IDOK);
    ASSERT_TRUE(PumpUntil([&] { return text(CQuilletDlg::IDC_DURATION) != "00"; }));
    EXPECT_EQ(text(CQuilletDlg::IDC_SOURCE), source.string());
    EXPECT_EQ(text(CQuilletDlg::IDC_DURATION), "01:00");
    EXPECT_EQ(files.Requests().at(0).filter, "WMV file(*.wmv)|*.wmv||");

    const ui::LResult start = ClickTrackbar(window, 0.25);
    EXPECT_EQ(text(CQuilletDlg::IDC_POSITION), CQuilletDlg::FormatTime(static_cast<uint32_t>(start)));
    ClickControl(window, CQuilletDlg::IDC_TAKE_START);
    ASSERT_TRUE(PumpUntil([&] { return text(CQuilletDlg::IDC_START) != "00"; }));
    EXPECT_EQ(text(CQuilletDlg::IDC_START), CQuilletDlg::FormatTime(static_cast<uint32_t>(start)));

    ClickTrackbar(window, 0.125);
    ClickControl(window, CQuilletDlg::IDC_TAKE_END);
    ASSERT_TRUE(PumpUntil([&] { return !boxes.Calls().empty(); }));
    EXPECT_THAT(boxTexts(), testing::ElementsAre("Quillet: 结束时间必须大于开始时间！"));
    EXPECT_EQ(text(CQuilletDlg::IDC_END), "00");

    const ui::LResult end = ClickTrackbar(window, 0.75);
    ClickControl(window, CQuilletDlg::IDC_TAKE_END);
    ASSERT_TRUE(PumpUntil([&] { return text(CQuilletDlg::IDC_END) != "00"; }));
    EXPECT_EQ(text(CQuilletDlg::IDC_END), CQuilletDlg::FormatTime(static_cast<uint32_t>(end)));

    {
        Watcher watcher(window);
        ClickControl(window, CQuilletDlg::IDC_CUT);
        ASSERT_TRUE(PumpUntil([&] { return boxes.Calls().size() == 2; }));
        EXPECT_EQ(boxTexts().back(), "Quillet: 完成!");
        // The trackbar rose with the copy, and its position was repainted
        // (its text follows its painting) while the cut went on.
        ASSERT_FALSE(watcher.positions.empty());
        EXPECT_TRUE(std::is_sorted(watcher.positions.begin(), watcher.positions.end()));
        EXPECT_LT(watcher.positions.front(), watcher.positions.back());
        EXPECT_GE(watcher.texts.size(), 2u);
    }

    const std::vector<cuttest::KeptFrame> kept = cuttest::KeptFrames(
        cuttest::Packets(source, "video"),
        {{0, static_cast<uint32_t>(start)}, {static_cast<uint32_t>(end), kToTheEnd}}, true);
    cuttest::ExpectFramesAt(cuttest::Packets(output, "video"), kept);
    EXPECT_NEAR(testsupport::ProbeWithFfprobe(output).duration, 60.0 - double(end - start) / 1000, 0.2);

    // The dialog as it stands after the cut, its buttons back and the span
    // between the points marked on the trackbar.
    ASSERT_TRUE(PumpUntil([&] { return ui::IsWindowEnabled(ui::GetDlgItem(window, CQuilletDlg::IDC_CUT)); }));
    ui::Flush();
    const testsupport::XPixels shot = testsupport::ReadXWindow(display_, xid);
    testsupport::KeepPng(shot, "", "quillet_dialog");
    const ui::Rect slider = ui::GetWindowRect(ui::GetDlgItem(window, CQuilletDlg::IDC_SLIDER));
    const ui::Rect place = ui::GetWindowRect(window);
    const int middle = 13 + static_cast<int>(0.5 * (slider.Width() - 26));
    EXPECT_EQ(shot.At(slider.left - place.left + middle, slider.top - place.top + slider.Height() / 2),
              0x0078D7u);  // the selection's accent

    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = xid;
    close.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    XSendEvent(display_, xid, False, NoEventMask, &close);
    XFlush(display_);
    EXPECT_TRUE(PumpUntil([&] { return ui::DialogResult(window) == ui::IDCANCEL; }));
}

}  // namespace
