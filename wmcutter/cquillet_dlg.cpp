/*
 * Runs the cutter dialog. The user picks a source with a file dialog, takes start and end points
 * from the trackbar, and has the job cut out that span into a chosen output. When the job holds a
 * cut list, the job itself runs from a timer soon after the dialog shows. WindowProc routes
 * messages to the handlers, which share window_, m_slider and sourceOpen_. WM_INITDIALOG sets the
 * first two, and DestroyWindow clears all three. Each cut runs inside WhileCutting, and the notes
 * the job writes to notes_ are passed on to diagnostics after each step.
 */
#include "wmcutter/cquillet_dlg.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "platform/ui/dialog.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/window_icon.h"
#include "platform/ui/window_menu.h"
#include "wmcutter/cabout_dlg.h"
#include "wmcutter/quillet_icon.h"

namespace wmcutter {

namespace ui = platform::ui;

namespace {

constexpr const char* kAppName = "Quillet";
constexpr const char* kAboutItem = "&About Quillet...";  // string 101

// The ids here are the ones WindowProc and the handlers look up. IDOK is the source-choosing
// button, so the default button opens the file chooser instead of ending the dialog.
ui::DialogTemplate DialogResource() {
    using ui::Rect;
    return ui::DialogTemplate{
        "Quillet",
        ui::Size{480, 162},
        {
            {ui::IDC_STATIC, ui::kStaticClass, "文件:", 0, Rect::FromSize(12, 16, 44, 24)},
            {CQuilletDlg::IDC_SOURCE, ui::kEditClass, "", ui::ES_READONLY | ui::WS_TABSTOP,
             Rect::FromSize(60, 15, 300, 26)},
            {ui::IDOK, ui::kButtonClass, "选择文件", ui::BS_DEFPUSHBUTTON | ui::WS_TABSTOP,
             Rect::FromSize(372, 15, 96, 26)},
            {CQuilletDlg::IDC_SLIDER, ui::kTrackbarClass, "", ui::TBS_ENABLESELRANGE | ui::WS_TABSTOP,
             Rect::FromSize(12, 52, 456, 32)},
            {CQuilletDlg::IDC_POSITION, ui::kStaticClass, "00", 0, Rect::FromSize(20, 88, 120, 22)},
            {CQuilletDlg::IDC_DURATION, ui::kStaticClass, "00", 0, Rect::FromSize(388, 88, 80, 22)},
            {CQuilletDlg::IDC_TAKE_START, ui::kButtonClass, "开始点", ui::WS_TABSTOP, Rect::FromSize(12, 122, 80, 28)},
            {CQuilletDlg::IDC_START, ui::kStaticClass, "00", 0, Rect::FromSize(98, 125, 72, 22)},
            {CQuilletDlg::IDC_TAKE_END, ui::kButtonClass, "结束点", ui::WS_TABSTOP, Rect::FromSize(176, 122, 80, 28)},
            {CQuilletDlg::IDC_END, ui::kStaticClass, "00", 0, Rect::FromSize(262, 125, 72, 22)},
            {CQuilletDlg::IDC_CUT, ui::kButtonClass, "切割", ui::WS_TABSTOP, Rect::FromSize(340, 122, 60, 28)},
            {ui::IDCANCEL, ui::kButtonClass, "关闭", ui::WS_TABSTOP, Rect::FromSize(408, 122, 60, 28)},
        }};
}

// The file dialogs of the dialog: WMV files, the default extension added,
// an existing output replaced only when confirmed.
ui::FileDialogRequest WmvFileRequest(ui::Window owner, bool save) {
    return ui::FileDialogRequest{owner, save, "wmv", "WMV file(*.wmv)|*.wmv||",
                                 ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT, ""};
}

}  // namespace

// The job writes its notes into notes_, and PassOnNotes later forwards them to diagnostics_.
CQuilletDlg::CQuilletDlg(std::string source, std::string output, std::string cutList, std::ostream& diagnostics)
    : diagnostics_(diagnostics),
      job_(std::move(source), std::move(output), std::move(cutList), notes_),
      m_hIcon(QuilletIcon()) {}

// Closes the window if it is still open, then forwards any notes left from closing the source.
CQuilletDlg::~CQuilletDlg() {
    DestroyWindow();
    PassOnNotes();
}

bool CQuilletDlg::MakeWindow(ui::Window owner) {
    window_ = ui::CreateDialogWindow(DialogResource(), owner,
                                     [this](ui::Window w, std::uint32_t m, ui::WParam wp, ui::LParam lp) {
                                         return WindowProc(w, m, wp, lp);
                                     });
    return window_ != ui::Window::None;
}

bool CQuilletDlg::Create(ui::Window owner) {
    if (!MakeWindow(owner)) return false;
    ui::ShowWindow(window_, ui::SW_SHOW);
    return true;
}

// Destroying the window after the loop also closes the source before DoModal returns.
int CQuilletDlg::DoModal(ui::Window owner) {
    if (!MakeWindow(owner)) return ui::IDCANCEL;
    const int result = ui::RunModalDialog(window_);
    DestroyWindow();
    return result;
}

// The source is closed and both handles are cleared before the window is destroyed. A second call,
// such as the destructor's after DoModal, only returns false.
bool CQuilletDlg::DestroyWindow() {
    if (window_ == ui::Window::None) return false;
    job_.CloseSource();
    sourceOpen_ = false;
    const ui::Window window = std::exchange(window_, ui::Window::None);
    m_slider = ui::Window::None;
    return ui::DestroyWindow(window);
}

// Truncates to whole seconds, and shows hours only when there are any. 3723500 ms gives s = 3723,
// h = 1, m = 123 / 60 = 2, sec = 3, which prints "01:02:03". 65000 ms prints "01:05".
std::string CQuilletDlg::FormatTime(uint32_t milliseconds) {
    const uint32_t s = milliseconds / 1000;
    const uint32_t h = s / 3600;
    const uint32_t m = (s - 3600 * h) / 60;
    const uint32_t sec = s % 60;
    char text[32];
    if (h > 0) {
        std::snprintf(text, sizeof text, "%02u:%02u:%02u", h, m, sec);
    } else {
        std::snprintf(text, sizeof text, "%02u:%02u", m, sec);
    }
    return text;
}

std::optional<ui::LResult> CQuilletDlg::WindowProc(ui::Window window, std::uint32_t message, ui::WParam wParam,
                                                   ui::LParam lParam) {
    switch (message) {
    case ui::WM_INITDIALOG:
        // window_ is taken from the message itself, so OnInitDialog can use it before
        // CreateDialogWindow has handed the handle to MakeWindow.
        window_ = window;
        return OnInitDialog() ? 1 : 0;
    case ui::WM_COMMAND:
        // The command id is the low word of wParam. The notification code in the high word is not
        // looked at.
        OnCommand(static_cast<int>(ui::LoWord(static_cast<ui::LParam>(wParam))));
        return 0;
    case ui::WM_NOTIFY: {
        // lParam points to the notification header. Each custom draw of the trackbar is the moment
        // to refresh the position text.
        const auto* header = reinterpret_cast<const ui::NotifyHeader*>(lParam);
        if (header->id == IDC_SLIDER && header->code == ui::NM_CUSTOMDRAW) OnSliderDrawn();
        return 0;
    }
    case ui::WM_TIMER:
        OnTimer(wParam);
        return 0;
    case ui::WM_SYSCOMMAND:
        // The low four bits of a system command id are masked off before comparing. Any other
        // window-menu command gets the default handling.
        if ((wParam & 0xFFF0) != IDM_ABOUTBOX) return std::nullopt;
        OnSysCommand(wParam);
        return 0;
    default:
        return std::nullopt;
    }
}

bool CQuilletDlg::OnInitDialog() {
    ui::AppendWindowMenuItem(window_, ui::MF_SEPARATOR, 0, "");
    ui::AppendWindowMenuItem(window_, ui::MF_STRING, IDM_ABOUTBOX, kAboutItem);
    ui::SetWindowIcon(window_, m_hIcon);
    m_slider = ui::GetDlgItem(window_, IDC_SLIDER);
    m_segmentCount = 0;
    // A non-empty cut list means the dialog was started with a job. The 100 ms timer defers the
    // cut to OnTimer.
    if (!job_.CutList().empty()) ui::SetTimer(window_, kJobTimer, 100);
    return true;
}

void CQuilletDlg::OnCommand(int id) {
    switch (id) {
    case ui::IDOK: OnOK(); break;
    case ui::IDCANCEL: OnCancel(); break;
    case IDC_TAKE_START: OnTakeStart(); break;
    case IDC_TAKE_END: OnTakeEnd(); break;
    case IDC_CUT: OnCut(); break;
    default: break;
    }
}

void CQuilletDlg::OnOK() {
    const std::optional<std::string> path = ui::GetFileName(WmvFileRequest(window_, false));
    if (!path) return;
    ui::SetDlgItemText(window_, IDC_SOURCE, *path);
    // The source counts as open only on S_OK. The notes from opening are passed on whether or not
    // it failed.
    sourceOpen_ = job_.OpenSource(*path) == platform::com::S_OK;
    PassOnNotes();
    if (!sourceOpen_) return;
    ShowDuration();
    // The thumb goes back to position 0, and any earlier cut's segment count is reset.
    ui::SendMessage(m_slider, ui::TBM_SETPOS, 1, 0);
    m_segmentCount = 0;
}

void CQuilletDlg::OnCancel() {
    // The close button is disabled during a cut, so while it is disabled, Esc and the frame's
    // close do not end the dialog.
    if (ui::IsWindowEnabled(ui::GetDlgItem(window_, ui::IDCANCEL))) ui::EndDialog(window_, ui::IDCANCEL);
}

void CQuilletDlg::OnTakeStart() {
    // Until an end is taken, the trackbar shows a one-second selection. A start at 5000 ms selects
    // 5000 to 6000.
    m_start = SliderPosition();
    ui::SetDlgItemText(window_, IDC_START, FormatTime(m_start));
    ui::SendMessage(m_slider, ui::TBM_SETSELSTART, 0, static_cast<ui::LParam>(m_start));
    ui::SendMessage(m_slider, ui::TBM_SETSELEND, 1, static_cast<ui::LParam>(m_start) + 1000);
}

void CQuilletDlg::OnTakeEnd() {
    const uint32_t position = SliderPosition();
    // The end must lie after the start. Equal points are refused because the span would be empty.
    if (position <= m_start) {
        ShowMessage("结束时间必须大于开始时间！");
        return;
    }
    ui::SetDlgItemText(window_, IDC_END, FormatTime(position));
    ui::SendMessage(m_slider, ui::TBM_SETSELSTART, 0, static_cast<ui::LParam>(m_start));
    ui::SendMessage(m_slider, ui::TBM_SETSELEND, 0, static_cast<ui::LParam>(position));
    ui::InvalidateRect(m_slider);
    m_end = position;
}

void CQuilletDlg::OnCut() {
    // Nothing is cut without an open source and an end after the start.
    if (m_end <= m_start || !sourceOpen_) return;
    const std::optional<std::string> path = ui::GetFileName(WmvFileRequest(window_, true));
    if (!path) return;
    // The points name one span to remove: what lies before and after it
    // is kept.
    const auto duration = static_cast<uint32_t>(job_.Reader().GetDurationMs());
    std::vector<KeptSegment> segments;
    // With a 60000 ms source and points at 10000 and 20000, the kept segments are 0 to 10000 and
    // 20000 to 60000. A span from 0 keeps only the second segment, a span reaching the duration
    // only the first, and a span covering both ends leaves the list empty.
    if (m_start > 0) segments.push_back({0, m_start});
    if (m_end < duration) segments.push_back({m_end, duration});
    m_segmentCount = static_cast<int>(segments.size());
    job_.SetSegments(std::move(segments));

    WhileCutting([&] { job_.CutSegments(*path); });
    // The notes from the cut are forwarded and also kept for the failure message.
    const std::string notes = PassOnNotes();
    // A cut that wrote nothing says so instead of reporting success.
    ShowMessage(job_.LastCutWritten() ? "完成!" : "切割失败!\n" + notes);
}

void CQuilletDlg::OnTimer(std::uintptr_t timerId) {
    if (timerId != kJobTimer) return;
    // The one-shot timer is killed first because WhileCutting lets messages run during the cut,
    // and the timer would otherwise fire again.
    ui::KillTimer(window_, kJobTimer);
    ui::SetDlgItemText(window_, IDC_SOURCE, job_.Source());
    if (job_.OpenSource(job_.Source()) == platform::com::S_OK) {
        // The trackbar can only follow the cut over the source's range.
        ShowDuration();
        WhileCutting([this] { job_.CutOpenSource(); });
        const std::vector<KeptSegment>& segments = job_.Segments();
        m_segmentCount = static_cast<int>(segments.size());
        // Afterwards the start and end points hold the job's first kept segment.
        if (!segments.empty()) {
            m_start = segments.front().start;
            m_end = segments.front().end;
        }
    }
    // Whatever the outcome, OnCut stays refused until OnOK opens a source.
    sourceOpen_ = false;
    PassOnNotes();
}

void CQuilletDlg::OnSysCommand(ui::WParam) { CAboutDlg().DoModal(window_); }

void CQuilletDlg::OnSliderDrawn() { ui::SetDlgItemText(window_, IDC_POSITION, FormatTime(SliderPosition())); }

void CQuilletDlg::ShowDuration() {
    const auto duration = static_cast<uint32_t>(job_.Reader().GetDurationMs());
    // Trackbar positions are signed 32-bit numbers.
    ui::SendMessage(m_slider, ui::TBM_SETRANGEMIN, 0, 0);
    // A duration above INT32_MAX milliseconds is capped, so the range stays a positive signed
    // number.
    ui::SendMessage(m_slider, ui::TBM_SETRANGEMAX, 1, static_cast<ui::LParam>(std::min<uint32_t>(duration, INT32_MAX)));
    ui::SetDlgItemText(window_, IDC_DURATION, FormatTime(duration));
}

uint32_t CQuilletDlg::SliderPosition() const {
    // A negative position becomes 0 before the conversion to unsigned.
    return static_cast<uint32_t>(std::max<ui::LResult>(0, ui::SendMessage(m_slider, ui::TBM_GETPOS)));
}

void CQuilletDlg::WhileCutting(const std::function<void()>& cut) {
    // The window's messages run during the cut: nothing may choose another
    // source, start a second cut or close the dialog meanwhile.
    const auto enable = [this](bool enabled) {
        for (const int id : {IDC_CUT, static_cast<int>(ui::IDCANCEL), static_cast<int>(ui::IDOK)}) {
            ui::EnableWindow(ui::GetDlgItem(window_, id), enabled);
        }
    };
    // The buttons stay disabled while the reader reports progress to the trackbar. They are
    // enabled again only after the target is cleared.
    enable(false);
    job_.Reader().SetProgressTarget(m_slider);
    cut();
    job_.Reader().SetProgressTarget(ui::Window::None);
    enable(true);
}

std::string CQuilletDlg::PassOnNotes() {
    std::string notes = notes_.str();
    // notes_ is emptied so each note is forwarded once. The flush makes the notes appear before
    // any message box waits.
    notes_.str("");
    diagnostics_ << notes << std::flush;
    return notes;
}

void CQuilletDlg::ShowMessage(const std::string& text) { ui::MessageBox(window_, text, kAppName, ui::MB_OK); }

}  // namespace wmcutter
