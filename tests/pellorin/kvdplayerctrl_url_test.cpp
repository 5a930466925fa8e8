// The control's PlayStateChange event on a recording played by URL from
// the loopback server: 1 when the playback thread begins waiting for the
// download, 0 when the wait ends, raised from the control window's
// messages; and a page that lets go of the control inside that event.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pellorin/control_classes.h"
#include "tests/pellorin/control_com_fixture.h"
#include "tests/support/loopback_http_server.h"

namespace pellorintest {
namespace {

using namespace platform::com;
using Log = std::vector<std::string>;

class UrlControl : public ActiveControlTest {
protected:
    void SetUp() override {
        ActiveControlTest::SetUp();
        // The download thread sleeps too; nothing here counts passes.
        time_.FreeRun(true);
        server_.Serve("lessons/a.kvd", BuildRecording({Full(0, 1), Part(100, {16, 16, 48, 48}, 2)}));
    }

    // FileName := the URL with every payload request held at the server.
    void OpenHeld() {
        testsupport::LoopbackHttpServer::Faults gated;
        gated.gated = true;
        server_.SetFaults(gated);
        server_.Permit(3);  // the length, the header word and the index
        ASSERT_EQ(Script(control_.Get()).Put(u"FileName", MakeBstr(Bstr::FromUtf8(server_.Url("lessons/a.kvd")).View())),
                  S_OK);
        ASSERT_TRUE(engine_->recordingOpen());
        server_.WaitForHeld(1);
    }
    void ReleaseDownload() {
        server_.SetFaults({});
        server_.Permit(1000);
    }
    // Dispatches this thread's messages until the log holds `entry`.
    void PumpUntilLogged(const std::string& entry) {
        ui::Message message;
        while (std::find(log_.begin(), log_.end(), entry) == log_.end() && ui::GetMessage(message)) {
            ui::DispatchMessage(message);
        }
    }

    testsupport::LoopbackHttpServer server_;
};

TEST_F(UrlControl, PlayStateChangeOneWhileDownloadingThenZero) {
    OpenHeld();
    VARIANT_BOOL started = 0;
    EXPECT_EQ(control_->Start(&started), S_OK);
    PumpUntilLogged("page:PlayStateChange 1");
    EXPECT_TRUE(engine_->showCaption());
    ReleaseDownload();
    PumpUntilLogged("page:PlayStateChange 0");
    EXPECT_EQ(log_, (Log{"page:PlayStateChange 1", "page:PlayStateChange 0"}));
    EXPECT_FALSE(engine_->showCaption());
    engine_->Stop();
}

TEST_F(UrlControl, PageReleasingTheControlInPlayStateChange) {
    ComPtr<EventSink> second = ComPtr<EventSink>::Attach(AdviseSink("second"));
    OpenHeld();
    const ui::Window window = Control().controlWindow().window();
    page_->action = [&](DISPID) {
        ReleaseDownload();
        LetGoOfControl();
    };
    VARIANT_BOOL started = 0;
    EXPECT_EQ(control_->Start(&started), S_OK);
    PumpUntilLogged("second:PlayStateChange 1");
    EXPECT_EQ(log_, (Log{"page:PlayStateChange 1", "second:PlayStateChange 1"}));
    EXPECT_FALSE(ui::IsWindow(window));
    EXPECT_EQ(pellorin::PellorinModule().Objects(), 0);
    page_->action = nullptr;
    second.Reset();
}

}  // namespace
}  // namespace pellorintest
