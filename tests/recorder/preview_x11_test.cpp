// The frame preview on a real X server (a private Xvfb): a stream that the
// recorder records in server mode shows in the screen preview exactly as
// the recording's picture is, and a camera's frames show in the camera
// preview exactly as they decode. The X server's screen is kept as a PNG
// with the test output.
// gtest and the test support first: Xlib defines macros (None, Bool) that
// their headers would trip on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/frame_canvas.h"
#include "common/ijl_jpeg_lib.h"
#include "common/recording_file.h"
#include "recorder/preview_places.h"
#include "recorder/screen_recording.h"
#include "recorder/server_session.h"
#include "tests/recorder/preview_pictures.h"
#include "tests/recorder/scripted_server.h"
#include "tests/support/private_x_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x11/x_pixels.h"

#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
using recorder::PreviewPlaces;
using recorder::PreviewWindow;
using recorder_test::Bytes;
using recorder_test::Eventually;
using recorder_test::Picture;
using recorder_test::PreviewPicture;
using recorder_test::ScriptedPeer;
using recorder_test::ScriptedServer;

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

// One Xvfb for the process, named in DISPLAY before the ui's first call, so
// that the ui draws on it; and a connection of the test's own to read it.
class XSession {
public:
    static XSession& Get() {
        static XSession session;
        return session;
    }
    Display* display() const { return display_; }

    // The screen's pixels in the rectangle, as the X server holds them.
    Picture Read(const ui::Rect& area) const {
        const testsupport::XPixels shown = testsupport::ReadXPixels(display_, DefaultRootWindow(display_), area);
        Picture picture{shown.width, shown.height, Bytes(shown.values.size() * 3)};
        uint8_t* p = picture.bgr.data();
        for (const uint32_t pixel : shown.values) {
            *p++ = static_cast<uint8_t>(pixel);
            *p++ = static_cast<uint8_t>(pixel >> 8);
            *p++ = static_cast<uint8_t>(pixel >> 16);
        }
        return picture;
    }

private:
    XSession() : server_(kScreenWidth, kScreenHeight) {
        setenv("DISPLAY", server_.DisplayName().c_str(), 1);
        unsetenv("KVD_UI");
        display_ = XOpenDisplay(server_.DisplayName().c_str());
    }
    testsupport::PrivateXServer server_;
    Display* display_ = nullptr;
};

// The recording's picture after its last record, every record decoded and
// pasted in turn as the player does.
Picture RecordedPicture(const fs::path& path) {
    common::RecordingFile file(path.string(), common::RecordingFile::SharedRead);
    if (!file.Open() || file.records().empty()) return Picture{};
    const common::Rect area = file.records().front().rect;
    common::FrameCanvas canvas;
    canvas.Resize(area);
    common::IJL_JpegLib jpeg(100, 24);
    Bytes payload(common::IJL_JpegLib::MaxEncodedSize(area.Width(), area.Height()));
    common::tagINDEX record;
    record.data = payload.data();
    for (bool rewind = true;; rewind = false) {
        const int result = file.NextFrame(record, payload.size(), false, rewind);
        if (result == common::RecordingFile::kEnd) break;
        if (result != common::RecordingFile::kFrame) continue;
        if (jpeg.Decode(record.rect, canvas.Scratch(), canvas.ScratchSize(), payload.data(), record.size) != 0) {
            return Picture{};
        }
        canvas.Paste(record.rect, false);
    }
    Picture picture{canvas.Width(), canvas.Height(), {}};
    for (int y = 0; y < canvas.Height(); ++y) {
        const uint8_t* row = canvas.FullFrame() + static_cast<size_t>(y) * canvas.Stride();
        picture.bgr.insert(picture.bgr.end(), row, row + static_cast<size_t>(canvas.Width()) * 3);
    }
    return picture;
}

struct PreviewCase {
    const char* name;
    PreviewPlaces::Kind kind;
    // The stream: screen frames, or camera frames, each shown over the last.
    std::vector<PreviewPicture> frames;
};

void PrintTo(const PreviewCase& c, std::ostream* out) { *out << c.name; }

class PreviewX11Test : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(PreviewX11Test, ShowsTheStreamPixelForPixel) {
    const PreviewCase& c = GetParam();
    XSession& x = XSession::Get();
    ASSERT_NE(x.display(), nullptr);
    const bool screen = c.kind == PreviewPlaces::Kind::Screen;
    ScriptedServer server([&](ScriptedPeer& peer) {
        ASSERT_TRUE(peer.Handshake());
        EXPECT_EQ(peer.ReadByte(), 0x05);
        uint32_t time = 0;
        for (const PreviewPicture& frame : c.frames) {
            peer.Send(screen ? frame.ScreenWire(time += 100) : frame.CameraWire());
        }
        EXPECT_EQ(peer.ReadByte(), 0x03);
        peer.ShutdownSend();
        peer.WaitForClientEnd();
    });
    testsupport::TempDir dir;
    recorder::ScreenRecording recording((dir / "Screen.kvd").string());
    ASSERT_TRUE(recording.Create());
    PreviewPlaces places;
    const auto preview = std::make_shared<PreviewWindow>();
    ASSERT_TRUE(ui::IsWindow(preview->Window()));
    places.Place(c.kind, preview);
    recorder::ServerSession::Options options;
    options.port = server.Port();
    options.maxScreenPayload = kScreenWidth * kScreenHeight * 3;
    recorder::ReceiveThread::Hooks hooks{
        .previewScreenFrame = [&](const common::tagINDEX& record) { places.Show(PreviewPlaces::Kind::Screen, record); },
        .previewCameraFrame =
            [&](const common::tagINDEX& record) {
                EXPECT_EQ(record.type, 0);
                places.Show(PreviewPlaces::Kind::Camera, record);
            },
    };
    recorder::ServerSession session(options, recording, hooks, nullptr);
    ASSERT_TRUE(session.Start());
    // The stop comes back once the server has closed the stream, which it
    // does after its last frame: every frame has been shown by then.
    session.Stop();
    ASSERT_TRUE(recording.Finalise());

    const Picture expected = screen ? RecordedPicture(dir / "Screen.kvd") : c.frames.back().decoded;
    ASSERT_EQ(expected.width, c.frames.front().rect.Width());
    const ui::Rect window = ui::GetWindowRect(preview->Window());
    const common::FittedRect fitted =
        common::FitPicture(expected.width, expected.height, window.Width(), window.Height());
    const ui::Rect shown = ui::Rect::FromSize(window.left + fitted.x, window.top + fitted.y, expected.width,
                                              expected.height);
    const bool same = Eventually([&] { return x.Read(shown).bgr == expected.bgr; });
    EXPECT_FALSE(testsupport::KeepPng(testsupport::ReadXPixels(x.display(), DefaultRootWindow(x.display()),
                                                               {0, 0, kScreenWidth, kScreenHeight}),
                                      "recorder_x11", std::string("preview_") + c.name)
                     .empty());
    EXPECT_TRUE(same) << "the screen (kept as preview_" << c.name << ".png) differs from the picture";

    places.CloseAll();
    EXPECT_FALSE(ui::IsWindow(preview->Window()));
    session.Close();
    server.Join();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PreviewX11Test,
    ::testing::Values(
        PreviewCase{"screen",
                    PreviewPlaces::Kind::Screen,
                    {PreviewPicture::Make({0, 0, 320, 240}, 1), PreviewPicture::Make({64, 48, 192, 144}, 2),
                     PreviewPicture::Make({200, 160, 296, 224}, 3)}},
        PreviewCase{"camera",
                    PreviewPlaces::Kind::Camera,
                    {PreviewPicture::Make({0, 0, 176, 144}, 4), PreviewPicture::Make({0, 0, 176, 144}, 5)}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
