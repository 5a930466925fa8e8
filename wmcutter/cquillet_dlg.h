#pragma once
// CQuilletDlg: the cutter's interactive dialog (dialog resource 102,
// caption "Quillet"). A person chooses a source with "选择文件", takes a
// start and an end point from the trackbar ("开始点", "结束点") and cuts
// ("切割"): the span from the start point to the end point is removed, as
// one cut-list line would remove it, so the output keeps 0 to the start
// and the end to the source's duration. Times show as FormatTime gives
// them: the trackbar's position, the duration and both points. During a
// cut the trackbar follows the copy, the window keeps repainting, and the
// three buttons that could disturb the cut are disabled. With a cut list
// given, the dialog instead runs the whole job on its first timer tick.
//
// The program quillet never makes this window (it runs the job without
// one); tools/quillet_dialog opens it for a person. The window's thread
// only; the object outlives its window.

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "platform/ui/picture.h"
#include "platform/ui/window.h"
#include "wmcutter/cquillet_job.h"

namespace wmcutter {

class CQuilletDlg {
public:
    static constexpr int IDD = 102;
    static constexpr platform::ui::WParam IDM_ABOUTBOX = 0x0010;  // the window menu's about item
    static constexpr std::uintptr_t kJobTimer = 100;

    // Control ids of the dialog.
    static constexpr int IDC_SOURCE = 1000;
    static constexpr int IDC_SLIDER = 1001;
    static constexpr int IDC_TAKE_START = 1002;
    static constexpr int IDC_TAKE_END = 1003;
    static constexpr int IDC_CUT = 1004;
    static constexpr int IDC_START = 1005;
    static constexpr int IDC_END = 1006;
    static constexpr int IDC_DURATION = 1007;
    static constexpr int IDC_POSITION = 1008;

    // The paths of the job's run (all empty for a person's dialog); a
    // non-empty cut list starts the job when the window is made. Notes of
    // the job go to `diagnostics`, which must outlive the dialog.
    CQuilletDlg(std::string source, std::string output, std::string cutList, std::ostream& diagnostics);
    ~CQuilletDlg();
    CQuilletDlg(const CQuilletDlg&) = delete;
    CQuilletDlg& operator=(const CQuilletDlg&) = delete;

    // Makes the window and shows it (modeless); false when it cannot be made.
    bool Create(platform::ui::Window owner = platform::ui::Window::None);
    // Makes the window and runs it modally until it is closed; the window
    // is destroyed on the way out. IDCANCEL (or IDOK).
    int DoModal(platform::ui::Window owner = platform::ui::Window::None);
    // Closes the source, then destroys the window.
    bool DestroyWindow();
    platform::ui::Window GetSafeHwnd() const { return window_; }

    // "mm:ss", or "hh:mm:ss" from one hour on, of a time in milliseconds.
    static std::string FormatTime(uint32_t milliseconds);

private:
    bool MakeWindow(platform::ui::Window owner);
    std::optional<platform::ui::LResult> WindowProc(platform::ui::Window window, std::uint32_t message,
                                                    platform::ui::WParam wParam, platform::ui::LParam lParam);
    bool OnInitDialog();
    void OnCommand(int id);
    void OnOK();
    void OnCancel();
    void OnTakeStart();
    void OnTakeEnd();
    void OnCut();
    void OnTimer(std::uintptr_t timerId);
    void OnSysCommand(platform::ui::WParam command);
    void OnSliderDrawn();

    // The trackbar's range becomes 0 to the open source's duration.
    void ShowDuration();
    uint32_t SliderPosition() const;
    // Runs the cut with the trackbar as the copy's progress target and the
    // buttons "切割", "关闭" and "选择文件" disabled.
    void WhileCutting(const std::function<void()>& cut);
    // Notes of the job so far go on to the diagnostics stream; they are
    // also the result.
    std::string PassOnNotes();
    void ShowMessage(const std::string& text);

    std::ostringstream notes_;  // the job's notes, passed on after each step
    std::ostream& diagnostics_;
    CQuilletJob job_;  // the paths, the source reader, the output writer, the kept segments
    platform::ui::Window window_ = platform::ui::Window::None;
    platform::ui::Window m_slider = platform::ui::Window::None;
    platform::ui::Bitmap m_hIcon;
    bool sourceOpen_ = false;
    uint32_t m_start = 0;  // ms
    uint32_t m_end = 0;    // ms
    int m_segmentCount = 0;
};

}  // namespace wmcutter
