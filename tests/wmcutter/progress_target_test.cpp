// The reader's progress target: a copy pass puts the trackbar at each
// sample's time and lets at most ten of the thread's pending window
// messages run after each sample, so a window repaints during a cut; a
// quit request met there stays for the thread's loop.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ui/control_messages.h"
#include "platform/ui/device_context.h"
#include "platform/ui/message_queue.h"
#include "tests/platform/media/wm_fixtures.h"
#include "wmcutter/creader.h"
#include "wmcutter/cwmv_file.h"

namespace {

namespace ui = platform::ui;
using platform::com::S_OK;

// A stand-in trackbar that keeps every position it is given, and a window
// that notes, for each message it handles, how many positions had come.
class ProgressWindows {
public:
    ProgressWindows() {
        ui::RegisterWindowClass(ui::WindowClass{kClass, 0, {}, ui::kWhite, ui::Cursor::Arrow});
        trackbar_ = ui::CreateWindow(ui::WindowParams{
            kClass, "", ui::WS_POPUP, ui::Rect::FromSize(0, 0, 100, 20), ui::Window::None,
            [this](ui::Window w, std::uint32_t m, ui::WParam wp, ui::LParam lp) -> ui::LResult {
                if (m == ui::TBM_SETPOS) positions.push_back(lp);
                return ui::DefWindowProc(w, m, wp, lp);
            }});
        listener_ = ui::CreateWindow(ui::WindowParams{
            kClass, "", ui::WS_POPUP | ui::WS_VISIBLE, ui::Rect::FromSize(0, 0, 100, 20), ui::Window::None,
            [this](ui::Window w, std::uint32_t m, ui::WParam wp, ui::LParam lp) -> ui::LResult {
                if (m == ui::WM_USER) handledAt.push_back(positions.size());
                if (m == ui::WM_PAINT) paintedAt.push_back(positions.size());
                return ui::DefWindowProc(w, m, wp, lp);
            }});
        Drain();
    }
    ~ProgressWindows() {
        ui::DestroyWindow(listener_);
        ui::DestroyWindow(trackbar_);
        ui::UnregisterWindowClass(kClass);
    }

    // Dispatches what is pending now, without noting it.
    void Drain() {
        ui::Message message;
        while (ui::PeekMessage(message)) ui::DispatchMessage(message);
        handledAt.clear();
        paintedAt.clear();
    }
    void PostToListener(int count) {
        for (int i = 0; i < count; ++i) ui::PostMessage(listener_, ui::WM_USER);
    }
    void InvalidateListener() { ui::InvalidateRect(listener_); }
    ui::Window Trackbar() const { return trackbar_; }

    std::vector<ui::LParam> positions;
    std::vector<size_t> handledAt;
    std::vector<size_t> paintedAt;

private:
    static constexpr const char* kClass = "ProgressWindows";
    ui::Window trackbar_ = ui::Window::None;
    ui::Window listener_ = ui::Window::None;
};

// A whole copy pass of the source into a writer that keeps nothing.
void CopyWhole(wmcutter::CReader& reader) {
    wmcutter::CWmvFile unused;
    reader.SetCopyLimit(UINT64_MAX);
    ASSERT_EQ(reader.SetParams(0, 0, true, true, true), S_OK);
    EXPECT_EQ(reader.ReadSamples(unused, nullptr), S_OK);
}

class ProgressTarget : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(reader_.Open(mediatest::RecorderFormatFile().string()), S_OK); }
    void TearDown() override { reader_.Close(); }

    wmcutter::CReader reader_;
    ProgressWindows windows_;
};

TEST_F(ProgressTarget, ACopyPassFollowsTheSamplesAndRunsTenMessagesAtATime) {
    // Without a target nothing is shown and nothing runs.
    windows_.PostToListener(3);
    CopyWhole(reader_);
    EXPECT_TRUE(windows_.positions.empty());
    EXPECT_TRUE(windows_.handledAt.empty());
    windows_.Drain();

    reader_.SetProgressTarget(windows_.Trackbar());
    windows_.PostToListener(25);
    windows_.InvalidateListener();
    CopyWhole(reader_);
    // Ten messages after the first sample, ten after the second, the last
    // five after the third, and then the paint: all before the pass ended.
    std::vector<size_t> expected(10, 1);
    expected.insert(expected.end(), 10, 2);
    expected.insert(expected.end(), 5, 3);
    EXPECT_EQ(windows_.handledAt, expected);
    EXPECT_THAT(windows_.paintedAt, testing::ElementsAre(3u));

    // The positions are the samples' times: they rise to the source's end.
    ASSERT_FALSE(windows_.positions.empty());
    EXPECT_LT(windows_.positions.front(), 100);
    EXPECT_TRUE(std::is_sorted(windows_.positions.begin(), windows_.positions.end()));
    EXPECT_GT(windows_.positions.back(), static_cast<ui::LParam>(reader_.GetDurationMs()) - 200);
}

TEST_F(ProgressTarget, AQuitRequestStaysPendingForTheThreadsLoop) {
    reader_.SetProgressTarget(windows_.Trackbar());
    windows_.PostToListener(2);
    ui::PostQuitMessage(7);
    CopyWhole(reader_);
    EXPECT_EQ(windows_.handledAt.size(), 2u);  // what was posted before it still ran
    ui::Message message;
    ASSERT_TRUE(ui::PeekMessage(message));
    EXPECT_EQ(message.message, ui::WM_QUIT);
    EXPECT_EQ(message.wParam, 7u);
}

}  // namespace
