// The player control activated in place in a headless window, driven as a
// page drives it: script calls and their effect on the engine, the events
// with their arguments, sinks that change the connections or let go of the
// control inside an event, and activation, deactivation and activation
// again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pellorin/control_classes.h"
#include "pellorin/kvdplayerctrl.h"
#include "tests/pellorin/control_com_fixture.h"

namespace pellorintest {
namespace {

using namespace platform::com;
using Log = std::vector<std::string>;

class ActiveControl : public ActiveControlTest {
protected:
    Script script() const { return Script(control_.Get()); }
    // The lesson's file, opened by a script's FileName put.
    void OpenByScript(const std::vector<Shot>& shots) {
        shots_ = shots;
        ASSERT_EQ(script().Put(u"FILENAME", MakeBstr(Bstr::FromUtf8(WriteShots(shots)).View())), S_OK);
        ASSERT_TRUE(engine_->recordingOpen());
    }
    // Starts a run by script and waits for its first pass to park.
    void StartByScript() {
        const ScriptResult started = script().Call(u"start", kScriptGet);
        EXPECT_EQ(started.hr, S_OK);
        EXPECT_EQ(started.value.vt, VT_BOOL);
        EXPECT_EQ(started.value.boolVal, 1);  // 1, not VARIANT_TRUE
        ASSERT_TRUE(engine_->playing());
        time_.WaitParked();
    }
    // Sets ShowProgressBar by script on the active control: the panel is
    // made and placed along the bottom at once.
    void ShowBar() {
        ASSERT_EQ(script().Put(u"ShowProgressBar", MakeBool(true)), S_OK);
        PumpMessages();
    }
    // A 2 s lesson playing with the bar shown.
    void PlayWithBar() {
        ShowBar();
        OpenByScript({Full(0, 1), Full(1000, 2), Full(2000, 3)});
        StartByScript();
    }
    // A click half way along the panel's track (8 .. 312): 1000 ms.
    void ClickBarHalfWay() {
        const ui::Point half{8 + 152, kWindowHeight - pellorin::ControlWindow::kPanelStrip + 9};
        ui::testing::InjectMouseMove(window_, half);
        ui::testing::InjectClick(window_, half);
        PumpMessages();
    }
    int32_t Position() {
        const ScriptResult position = script().Call(u"CurrentPosition", kScriptGet);
        EXPECT_EQ(position.value.vt, VT_I4);
        return position.value.lVal;
    }
};

TEST_F(ActiveControl, ActivationMakesTheWindowAChildOfTheSiteAtItsPlace) {
    const ui::Window window = Control().controlWindow().window();
    EXPECT_EQ(ui::GetParent(window), window_);
    EXPECT_EQ(ui::GetClientRect(window), ui::Rect::FromSize(0, 0, kWindowWidth, kWindowHeight));
    EXPECT_EQ(site_->notices, (Log{"CanInPlaceActivate", "OnInPlaceActivate"}));
    ComPtr<IOleWindow> oleWindow;
    ASSERT_EQ(control_.As(IID_IOleWindow, oleWindow), S_OK);
    ui::Window reported = ui::Window::None;
    EXPECT_EQ(oleWindow->GetWindow(&reported), S_OK);
    EXPECT_EQ(reported, window);
    // The host moves the control.
    ComPtr<IOleInPlaceObject> inPlace;
    ASSERT_EQ(control_.As(IID_IOleInPlaceObject, inPlace), S_OK);
    const ui::Rect moved = ui::Rect::FromSize(10, 20, 200, 100);
    EXPECT_EQ(inPlace->SetObjectRects(&moved, &moved), S_OK);
    EXPECT_EQ(ui::GetClientRect(window), ui::Rect::FromSize(0, 0, 200, 100));
}

TEST_F(ActiveControl, ScriptCallsDriveTheEngine) {
    EXPECT_EQ(script().Call(u"Duration", kScriptGet).value.ulVal, 0u);
    OpenByScript({Full(0, 1), Full(1000, 2), Full(2500, 3)});
    const ScriptResult duration = script().Call(u"duration", kScriptGet);
    EXPECT_EQ(duration.value.vt, VT_UI4);
    EXPECT_EQ(duration.value.ulVal, 2500u);

    StartByScript();
    StartByScript();  // already running: still 1, still one run
    PlayTo(300);
    EXPECT_EQ(Position(), 300);
    // SeekPos 0 seeks to the first millisecond; CurrentPosition := 0 to 0.
    EXPECT_EQ(script().Call(u"SeekPos", DISPATCH_METHOD, {MakeI4(0)}).hr, S_OK);
    EXPECT_EQ(Position(), 1);
    time_.Step();  // the rebuild takes the pending seek
    EXPECT_EQ(script().Put(u"currentPosition", MakeI4(0)), S_OK);
    EXPECT_EQ(Position(), 0);
    EXPECT_EQ(log_, (Log{"page:SeekPosOver", "page:SeekPosOver"}));
    time_.Step();

    // The picture's place, as the canvas drew it (160 x 120 centred).
    EXPECT_EQ(script().Call(u"DestX", kScriptGet).value.iVal, 80);
    EXPECT_EQ(script().Call(u"desty", kScriptGet).value.iVal, 60);
    EXPECT_EQ(script().Call(u"DestWidth", kScriptGet).value.iVal, 160);
    EXPECT_EQ(script().Call(u"DestHeight", kScriptGet).value.iVal, 120);
    int16_t x = 0;
    EXPECT_EQ(control_->get_DestX(&x), S_OK);
    EXPECT_EQ(x, 80);

    // Pause and StartPause toggle; Stop ends the run.
    EXPECT_EQ(script().Call(u"Pause", DISPATCH_METHOD).hr, S_OK);
    EXPECT_TRUE(engine_->paused());
    EXPECT_EQ(script().Call(u"StartPause", DISPATCH_METHOD).hr, S_OK);
    EXPECT_FALSE(engine_->paused());
    Unparked([&] { return script().Call(u"Stop", DISPATCH_METHOD).hr; });
    EXPECT_FALSE(engine_->playing());

    EXPECT_EQ(script().Call(u"FullScreen", DISPATCH_METHOD).hr, S_OK);
    EXPECT_TRUE(engine_->fullScreen());
    engine_->LeaveFullScreen();
}

TEST_F(ActiveControl, VtableCallsAgreeWithTheScript) {
    OpenByScript({Full(0, 1), Full(2000, 2)});
    uint32_t duration = 0;
    EXPECT_EQ(control_->get_Duration(&duration), S_OK);
    EXPECT_EQ(duration, 2000u);
    VARIANT_BOOL started = 0;
    EXPECT_EQ(control_->Start(&started), S_OK);
    EXPECT_EQ(started, 1);
    time_.WaitParked();
    EXPECT_EQ(control_->SeekPos(0), S_OK);
    int32_t position = -1;
    EXPECT_EQ(control_->get_CurrentPosition(&position), S_OK);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(position, Position());
    time_.Step();
    EXPECT_EQ(control_->put_CurrentPosition(0), S_OK);
    EXPECT_EQ(control_->get_CurrentPosition(&position), S_OK);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(log_, (Log{"page:SeekPosOver", "page:SeekPosOver"}));
}

TEST_F(ActiveControl, ShowProgressBarIsZeroOrOneAndMakesThePanelOnce) {
    EXPECT_EQ(Control().controlWindow().panel(), nullptr);
    EXPECT_EQ(script().Put(u"ShowProgressBar", MakeI4(-1)), S_OK);  // any non-zero
    const ScriptResult shown = script().Call(u"ShowProgressBar", kScriptGet);
    EXPECT_EQ(shown.value.vt, VT_BOOL);
    EXPECT_EQ(shown.value.boolVal, 1);
    pellorin::CPlayCtrlPnl* panel = Control().controlWindow().panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(ui::GetParent(panel->window()), Control().controlWindow().window());
    EXPECT_EQ(script().Put(u"ShowProgressBar", MakeBool(false)), S_OK);
    EXPECT_EQ(script().Call(u"ShowProgressBar", kScriptGet).value.boolVal, 0);
    EXPECT_EQ(script().Put(u"ShowProgressBar", MakeBool(true)), S_OK);
    EXPECT_EQ(Control().controlWindow().panel(), panel);
}

TEST_F(ActiveControl, BarClickRaisesSeekPosOverThenPosChange) {
    PlayWithBar();
    ClickBarHalfWay();
    EXPECT_EQ(log_, (Log{"page:SeekPosOver", "page:PosChange 1000"}));
}

// ---- sinks that misbehave inside an event --------------------------------

TEST_F(ActiveControl, SinksMayUnadviseThemselvesOrOthersInAnEvent) {
    uint32_t secondCookie = 0;
    uint32_t thirdCookie = 0;
    ComPtr<EventSink> second = ComPtr<EventSink>::Attach(AdviseSink("second", &secondCookie));
    ComPtr<EventSink> third = ComPtr<EventSink>::Attach(AdviseSink("third", &thirdCookie));
    // "second" leaves and removes "third" in its first event.
    second->action = [&](DISPID) {
        EXPECT_EQ(Point()->Unadvise(secondCookie), S_OK);
        EXPECT_EQ(Point()->Unadvise(thirdCookie), S_OK);
    };
    OpenByScript({Full(0, 1), Full(2000, 2)});
    EXPECT_EQ(control_->SeekPos(500), S_OK);
    // The event went to every sink connected when it was raised.
    EXPECT_EQ(log_, (Log{"page:SeekPosOver", "second:SeekPosOver", "third:SeekPosOver"}));
    log_.clear();
    EXPECT_EQ(Point()->Unadvise(secondCookie), CONNECT_E_NOCONNECTION);
    second.Reset();
    third.Reset();
}

TEST_F(ActiveControl, SinkReleasingTheControlInSeekPosOverEndsIt) {
    OpenByScript({Full(0, 1), Full(2000, 2)});
    ComPtr<EventSink> second = ComPtr<EventSink>::Attach(AdviseSink("second"));
    ui::Window controlWindow = Control().controlWindow().window();
    // The page lets go of the control inside the event: the test's
    // reference and the connection point's are the last ones.
    pellorin::IKVDPlayerCtrl* control = control_.Get();
    page_->action = [&](DISPID) {
        LetGoOfControl();
    };
    EXPECT_EQ(control->SeekPos(500), S_OK);
    // The other sink still heard the event; then the control went, with its window.
    EXPECT_EQ(log_, (Log{"page:SeekPosOver", "second:SeekPosOver"}));
    EXPECT_EQ(pellorin::PellorinModule().Objects(), 0);
    EXPECT_FALSE(ui::IsWindow(controlWindow));
    page_->action = nullptr;
    second.Reset();
}

TEST_F(ActiveControl, PageDestroyingTheHostInAnEventLeavesTheControlInactive) {
    OpenByScript({Full(0, 1), Full(2000, 2)});
    ComPtr<EventSink> second = ComPtr<EventSink>::Attach(AdviseSink("second"));
    page_->action = [&](DISPID) {
        engine_.reset();
        ui::DestroyWindow(window_);
        window_ = ui::Window::None;
    };
    EXPECT_EQ(control_->SeekPos(500), S_OK);
    EXPECT_EQ(log_, (Log{"page:SeekPosOver", "second:SeekPosOver"}));
    EXPECT_FALSE(Control().inPlaceActive());
    uint32_t duration = 9;
    EXPECT_EQ(control_->get_Duration(&duration), S_OK);
    EXPECT_EQ(duration, 0u);
    ComPtr<IOleInPlaceObject> inPlace;
    ASSERT_EQ(control_.As(IID_IOleInPlaceObject, inPlace), S_OK);
    EXPECT_EQ(inPlace->InPlaceDeactivate(), S_OK);
    EXPECT_EQ(site_->notices.back(), "OnInPlaceDeactivate");
    page_->action = nullptr;
    second.Reset();
}

// A bar click raises SeekPosOver, then PosChange; the page lets go of the
// control in `event`, and both events still reach it.
class BarClickRelease : public ActiveControl, public ::testing::WithParamInterface<DISPID> {};

TEST_P(BarClickRelease, PageReleasingTheControlInEitherEvent) {
    PlayWithBar();
    const ui::Window window = Control().controlWindow().window();
    page_->action = [&](DISPID id) {
        if (id != GetParam()) return;
        LetGoOfControl();
    };
    ClickBarHalfWay();
    EXPECT_EQ(log_, (Log{"page:SeekPosOver", "page:PosChange 1000"}));
    EXPECT_EQ(pellorin::PellorinModule().Objects(), 0);
    EXPECT_FALSE(ui::IsWindow(window));
    page_->action = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Events, BarClickRelease,
                         ::testing::Values(pellorin::DISPID_SeekPosOver, pellorin::DISPID_PosChange));

// ---- life of the window ------------------------------------------------------

TEST_F(ActiveControl, DeactivationAndActivationAgainGiveANewEngine) {
    EXPECT_EQ(script().Put(u"ShowProgressBar", MakeBool(true)), S_OK);
    OpenByScript({Full(0, 1), Full(2000, 2)});
    StartByScript();
    const ui::Window first = Control().controlWindow().window();
    const std::weak_ptr<pellorin::PlayEngine> firstEngine = engine_;
    engine_.reset();

    ComPtr<IOleInPlaceObject> inPlace;
    ASSERT_EQ(control_.As(IID_IOleInPlaceObject, inPlace), S_OK);
    time_.FreeRun(true);
    EXPECT_EQ(inPlace->InPlaceDeactivate(), S_OK);
    time_.FreeRun(false);
    EXPECT_FALSE(ui::IsWindow(first));
    EXPECT_TRUE(firstEngine.expired());  // stopped, its thread joined
    EXPECT_EQ(site_->notices.back(), "OnInPlaceDeactivate");
    // Members do nothing now, and say so with S_OK.
    uint32_t duration = 9;
    EXPECT_EQ(control_->get_Duration(&duration), S_OK);
    EXPECT_EQ(duration, 0u);
    EXPECT_EQ(inPlace->InPlaceDeactivate(), S_OK);  // once is enough
    EXPECT_EQ(std::count(site_->notices.begin(), site_->notices.end(), "OnInPlaceDeactivate"), 1);

    Activate();
    EXPECT_NE(Control().controlWindow().window(), ui::Window::None);
    EXPECT_FALSE(engine_->recordingOpen());
    EXPECT_FALSE(engine_->playing());
    EXPECT_EQ(script().Call(u"ShowProgressBar", kScriptGet).value.boolVal, 1);
    ASSERT_NE(Control().controlWindow().panel(), nullptr);
    EXPECT_TRUE(ui::IsWindow(Control().controlWindow().panel()->window()));
    EXPECT_EQ(ui::GetParent(Control().controlWindow().panel()->window()), Control().controlWindow().window());
}

TEST_F(ActiveControl, CloseDestroysTheWindowAndTheLastReleaseAWindowLeftAlive) {
    ComPtr<IOleObject> ole;
    ASSERT_EQ(control_.As(IID_IOleObject, ole), S_OK);
    EXPECT_EQ(ole->Close(OLECLOSE_NOSAVE), S_OK);
    EXPECT_EQ(Control().controlWindow().window(), ui::Window::None);
    EXPECT_EQ(site_->notices.back(), "OnInPlaceDeactivate");
    engine_.reset();

    // Active again, playing, and let go of without deactivation.
    Activate();
    OpenByScript({Full(0, 1), Full(2000, 2)});
    StartByScript();
    const ui::Window window = Control().controlWindow().window();
    const std::weak_ptr<pellorin::PlayEngine> engine = engine_;
    ole.Reset();
    LetGoOfControl();
    EXPECT_FALSE(ui::IsWindow(window));
    EXPECT_TRUE(engine.expired());
    EXPECT_EQ(pellorin::PellorinModule().Objects(), 0);
}

TEST_F(ActiveControl, RefusedActivationLeavesNoWindow) {
    ComPtr<IOleInPlaceObject> inPlace;
    ASSERT_EQ(control_.As(IID_IOleInPlaceObject, inPlace), S_OK);
    EXPECT_EQ(inPlace->InPlaceDeactivate(), S_OK);
    engine_.reset();
    site_->refuseActivation = true;
    ComPtr<IOleObject> ole;
    ASSERT_EQ(control_.As(IID_IOleObject, ole), S_OK);
    EXPECT_EQ(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, 0, window_, nullptr), E_FAIL);
    EXPECT_EQ(Control().controlWindow().window(), ui::Window::None);
}

}  // namespace
}  // namespace pellorintest
