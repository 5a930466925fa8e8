/*
 * Builds synthetic recording files from Shot lists, works out the picture each should show without
 * the engine, and compares window pixels against it. Pattern feeds both EncodeShot and
 * ExpectedPicture, so the file's payload and the expected picture come from the same pixels.
 * PlayerTest::SetUp creates the window and then calls MakeEngine, which ControlTest replaces with
 * a control window that supplies the engine. TearDown lets the stepped time run free before
 * dropping the engine, then drains the queue before destroying the window.
 */
#include "tests/pellorin/player_fixture.h"

#include <cstring>
#include <sstream>

namespace pellorintest {
namespace {

constexpr const char* kWindowClass = "PellorinTestWindow";

// Used only in failure messages; int{} makes each channel print as a number rather than as a
// character.
std::string Describe(ui::Color color) {
    std::ostringstream text;
    text << "rgb(" << int{color.r} << "," << int{color.g} << "," << int{color.b} << ")";
    return text.str();
}

}  // namespace

// Three bytes per pixel, row by row; each sum wraps modulo 256 through the cast, e.g. seed 1 at x
// 10 gives red 37 + 20 = 57.
std::vector<uint8_t> Pattern(const Rect& rect, uint8_t seed) {
    const int width = rect.Width();
    const int height = rect.Height();
    // The product is formed in size_t, not int.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
            // Smooth enough that the JPEG keeps it recognisable, different
            // enough from seed to seed.
            p[0] = static_cast<uint8_t>(seed * 37 + x * 2);
            p[1] = static_cast<uint8_t>(seed * 91 + y * 2);
            p[2] = static_cast<uint8_t>(seed * 53 + (x + y));
        }
    }
    return pixels;
}

std::vector<uint8_t> EncodeShot(const Shot& shot) {
    return testfiles::EncodeJpeg(shot.rect, Pattern(shot.rect, shot.seed));
}

testfiles::Bytes BuildRecording(const std::vector<Shot>& shots) {
    testfiles::RecordingBytes file = testfiles::RecordingBytes::Current();
    for (const Shot& shot : shots) {
        switch (shot.kind) {
        case Shot::Picture:
        case Shot::Truncated: {
            std::vector<uint8_t> jpeg = EncodeShot(shot);
            // The record's size is taken after the byte is dropped, so the size and the payload
            // still agree.
            if (shot.kind == Shot::Truncated) jpeg.pop_back();
            file.Add(testfiles::Record(shot.time, static_cast<uint32_t>(jpeg.size()), shot.rect), jpeg);
            break;
        }
        case Shot::Marker:
            // A marker is a size field alone, with no payload bytes.
            file.Add(testfiles::Record(shot.time, common::index_record::kSizeKeyFrameMarker, shot.rect));
            break;
        case Shot::NoPayload:
            file.Add(testfiles::Record(shot.time, 0, shot.rect));
            break;
        case Shot::Garbage:
            file.Add(testfiles::Record(shot.time, 500, shot.rect), testfiles::Payload(500, shot.seed));
            break;
        case Shot::Oversize:
            // Only the size is hostile; the bytes are never read.
            file.Add(testfiles::Record(shot.time, pellorin::PlayEngine::kPayloadBufferSize + 1, shot.rect),
                     testfiles::Payload(64, shot.seed));
            break;
        }
    }
    return file.Build();
}

ui::Bitmap ExpectedPicture(const std::vector<Shot>& shots, size_t last) {
    ui::Bitmap picture(kArea.Width(), kArea.Height());
    common::IJL_JpegLib codec(100, 24);
    // A last beyond the end simply uses every shot.
    for (size_t i = 0; i <= last && i < shots.size(); ++i) {
        const Shot& shot = shots[i];
        if (shot.kind == Shot::Marker) {
            // Clears the whole buffer, stride padding included, back to black.
            std::memset(picture.Data(), 0, static_cast<size_t>(picture.Stride()) * picture.Height());
            continue;
        }
        // A rectangle that does not fit the area is skipped, e.g. {150,100,200,150} in a 160 x 120
        // area.
        if ((shot.kind != Shot::Picture && shot.kind != Shot::Truncated) || !kArea.Holds(shot.rect)) continue;
        // Re-encoded in full here, so a Truncated shot is decoded with its last byte and shows its
        // whole picture.
        const std::vector<uint8_t> jpeg = EncodeShot(shot);
        std::vector<uint8_t> pixels(static_cast<size_t>(shot.rect.Width()) * shot.rect.Height() * 3);
        // A nonzero result means the payload did not decode; the picture keeps what it had.
        if (codec.Decode(shot.rect, pixels.data(), pixels.size(), jpeg.data(), jpeg.size()) != 0) continue;
        const size_t rowBytes = static_cast<size_t>(shot.rect.Width()) * 3;
        for (int row = 0; row < shot.rect.Height(); ++row) {
            // For rect {40,40,100,100}: 60 pixels give 180 bytes a row, written from byte 120 of
            // rows 40 to 99.
            std::memcpy(picture.Row(shot.rect.top + row) + shot.rect.left * 3, &pixels[row * rowBytes], rowBytes);
        }
    }
    return picture;
}

::testing::AssertionResult WindowShows(ui::Window window, const ui::Bitmap& picture) {
    const ui::Bitmap shown = ui::testing::ReadWindowPixels(window);
    // The size is checked first so that the comparison below covers the whole window.
    if (shown.Width() != kWindowWidth || shown.Height() != kWindowHeight) {
        return ::testing::AssertionFailure() << "window is " << shown.Width() << "x" << shown.Height();
    }
    return WindowShowsAt(window, picture, kPictureOrigin);
}

::testing::AssertionResult WindowShowsAt(ui::Window window, const ui::Bitmap& picture, ui::Point origin) {
    const ui::Bitmap shown = ui::testing::ReadWindowPixels(window);
    const ui::Rect inside = ui::Rect::FromSize(origin.x, origin.y, picture.Width(), picture.Height());
    for (int y = 0; y < shown.Height(); ++y) {
        for (int x = 0; x < shown.Width(); ++x) {
            // Everything outside the picture's place must be black; the first mismatch ends the
            // search.
            const ui::Color want = inside.Contains({x, y}) ? picture.PixelAt(x - inside.left, y - inside.top) : ui::kBlack;
            const ui::Color got = shown.PixelAt(x, y);
            if (!(got == want)) {
                return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is " << Describe(got)
                                                     << ", expected " << Describe(want);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

void PumpMessages() {
    // Dispatches what is already queued and returns once the queue is empty, without waiting for
    // more.
    ui::Message message;
    while (ui::PeekMessage(message)) ui::DispatchMessage(message);
}

::testing::AssertionResult WindowIsBlack(ui::Window window) {
    // A fresh bitmap of the area's size stands for all black.
    return WindowShows(window, ui::Bitmap(kArea.Width(), kArea.Height()));
}

void PlayerTest::SetUpTestSuite() {
    ui::testing::SetHeadlessScreenSize({1024, 768});
    ui::WindowClass windowClass;
    windowClass.name = kWindowClass;
    windowClass.proc = ui::DefWindowProc;
    ui::RegisterWindowClass(windowClass);
}

void PlayerTest::TearDownTestSuite() { ui::UnregisterWindowClass(kWindowClass); }

void PlayerTest::SetUp() {
    ui::WindowParams params;
    params.className = kWindowClass;
    params.style = ui::WS_POPUP | ui::WS_VISIBLE;
    params.rect = ui::Rect::FromSize(0, 0, kWindowWidth, kWindowHeight);
    window_ = ui::CreateWindow(params);
    ASSERT_NE(window_, ui::Window::None);
    // Not black, so that a test sees what the engine painted.
    ui::GetDC(window_).FillRect({0, 0, kWindowWidth, kWindowHeight}, ui::Rgb(255, 0, 255));
    MakeEngine();
}

void PlayerTest::MakeEngine() {
    engine_ = std::make_shared<pellorin::PlayEngine>(window_);
    // Routes the engine's progress and seek reports into control_, where tests count them.
    engine_->SetControl(&control_);
}

void ControlTest::MakeEngine() {
    // Chosen before Create, since the control window builds the engine that is taken from it
    // below.
    controlWindow_.SetShowProgressBar(progressBar_);
    ASSERT_NE(controlWindow_.Create(window_, {0, 0, kWindowWidth, kWindowHeight}), ui::Window::None);
    engine_ = controlWindow_.engine();
    PumpMessages();
}

void ControlTest::ClickBar(int x) {
    // Nine pixels into the bar, inside the band the panel accepts; the move comes first, as a real
    // pointer's would.
    const ui::Point point{x, kBarTop + 9};
    ui::testing::InjectMouseMove(window_, point);
    ui::testing::InjectClick(window_, point);
    PumpMessages();
}

void PlayerTest::TearDown() {
    // Sleeps must pass before the engine goes, or a parked playback thread could not leave.
    time_.FreeRun();
    engine_.reset();
    // Drains play-state messages and dispatches the rest while the window still exists.
    TakePlayStates();
    if (window_ != ui::Window::None) ui::DestroyWindow(window_);
}

std::string PlayerTest::WriteShots(const std::vector<Shot>& shots, const std::string& name) {
    const std::string path = (dir_ / name).string();
    testfiles::WriteFile(path, BuildRecording(shots));
    return path;
}

void PlayerTest::OpenShots(const std::vector<Shot>& shots) {
    shots_ = shots;
    // Kept so that tests can call ExpectedPicture on the same shots.
    ASSERT_TRUE(engine_->Open(WriteShots(shots)));
}

void PlayerTest::StartRun() {
    engine_->StartPause();
    ASSERT_TRUE(engine_->playing());
    // Returns once the first pass waits on the stepped clock.
    time_.WaitParked();
}

void PlayerTest::PlayTo(uint32_t position) {
    ASSERT_FALSE(engine_->paused());
    while (engine_->GetPosition() < position) time_.Step();
    ASSERT_EQ(engine_->GetPosition(), position);
}

void PlayerTest::FinishRun() {
    // Time runs free so the run can play to its end; Stop then joins the thread.
    time_.Release();
    WaitUntil([&] { return !engine_->playing(); });
    engine_->Stop();
}

std::vector<int> PlayerTest::TakePlayStates() {
    std::vector<int> states;
    ui::Message message;
    while (ui::PeekMessage(message)) {
        // The state travels in lParam; other messages still get dispatched.
        if (message.message == pellorin::WM_PLAYSTATECHANGE) {
            states.push_back(static_cast<int>(message.lParam));
        } else {
            ui::DispatchMessage(message);
        }
    }
    return states;
}

}  // namespace pellorintest
