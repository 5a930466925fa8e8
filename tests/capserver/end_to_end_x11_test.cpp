// End to end on a private Xvfb: orvandel serves the screen, dramsel records
// it in server mode (steered by the morvell tool), another X client draws
// on the screen, and a second client of orvandel registers, starts, pauses
// and resumes meanwhile. The recording, replayed frame by frame onto a
// canvas as the player does, shows the drawing.
//
// The second client also tells when the drawing has been grabbed and sent:
// every client gets the same frames, so the recorder's copies are in its
// stream before its stop, which the server answers only after them.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "common/frame_canvas.h"
#include "common/ijl_jpeg_lib.h"
#include "common/protocol_reader.h"
#include "common/recording_file.h"
#include "tests/capserver/orvandel_process.h"
#include "tests/platform/screen/x_painter.h"
#include "tests/recorder/tray_session.h"
#include "tests/support/file_growth.h"
#include "tests/support/private_x_server.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::LogMessages;
using testsupport::WaitForGrowth;
using capserver_test::OrvandelProcess;
using recorder_test::Contains;
using recorder_test::RecorderFolder;
using recorder_test::TraySession;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
using Bgr = std::array<int, 3>;
constexpr Bgr kRed{0, 0, 255};
constexpr Bgr kGreen{0, 200, 0};
constexpr Bgr kBlack{0, 0, 0};

bool Near(const Bgr& a, const Bgr& b) {
    for (int i = 0; i < 3; ++i) {
        if (std::abs(a[i] - b[i]) > 24) return false;
    }
    return true;
}

// Screen frames pasted onto one canvas, as the player pastes them.
class Replay {
public:
    Replay() : jpeg_(100, 24), payload_(common::IJL_JpegLib::MaxEncodedSize(kWidth, kHeight)) {
        canvas_.Resize({0, 0, kWidth, kHeight});
    }
    bool Paste(const common::Rect& rect, const uint8_t* jpeg, size_t size) {
        if (jpeg_.Decode(rect, canvas_.Scratch(), canvas_.ScratchSize(), jpeg, size) != 0) return false;
        canvas_.Paste(rect, false);
        return true;
    }
    Bgr Pixel(int x, int y) const {
        const uint8_t* p = canvas_.FullFrame() + static_cast<size_t>(y) * canvas_.Stride() + static_cast<size_t>(x) * 3;
        return {p[0], p[1], p[2]};
    }
    bool Shows(int x, int y, const Bgr& colour) const { return Near(Pixel(x, y), colour); }
    bool ShowsTheDrawing() const { return Shows(200, 150, kRed) && Shows(430, 330, kGreen); }
    std::vector<uint8_t>& Buffer() { return payload_; }

private:
    common::FrameCanvas canvas_;
    common::IJL_JpegLib jpeg_;
    std::vector<uint8_t> payload_;
};

// The second client of orvandel, reading its stream onto a canvas.
class Observer {
public:
    explicit Observer(const OrvandelProcess& server) : client_(server) {}
    bool Register() { return client_.Register(); }
    void Send(uint8_t command) { client_.Send(command); }
    // Reads frames until `done` holds for the picture (after a frame of the
    // rectangle `only`, when given); the time of the frame that made it
    // hold, or none when the stream failed first.
    template <typename Done>
    std::optional<uint32_t> ReadUntil(Done done, const common::Rect* only = nullptr) {
        for (;;) {
            common::FrameMessage message;
            if (client_.Next(message) != common::ProtocolReader::Status::Message) return std::nullopt;
            if (message.type != common::ServerMessage::ScreenFrame) continue;
            if (!seen_.Paste(message.record.rect, message.payload.data(), message.payload.size())) return std::nullopt;
            if ((only == nullptr || message.record.rect == *only) && done(seen_)) return message.record.time;
        }
    }

private:
    capserver_test::OrvandelClient client_;
    Replay seen_;
};

TEST(EndToEndX11Test, RecorderInServerModeRecordsWhatWasDrawnWhileAnotherClientComesAndPauses) {
    testsupport::PrivateXServer display(kWidth, kHeight);
    testsupport::TempDir registry;
    const OrvandelProcess::Environment environment = {{"DISPLAY", display.DisplayName()},
                                                      {"KVD_UI", std::nullopt},
                                                      {"KVD_MEDIA_TEST_DEVICES", "sine"},
                                                      {"KVD_COM_REGISTRY", registry.path().string()}};
    OrvandelProcess server(environment);
    // Ready once it has tried its tray icon (no system tray runs here).
    ASSERT_TRUE(server.WaitForOutput("tray: icon")) << ::testing::PrintToString(server.Output());

    RecorderFolder folder({"DkFromSvr=-1", "ServerName=" + server.Address(), "Port=20715"});
    TraySession session(folder, {"sync", "stop"},
                        {{"DISPLAY", display.DisplayName()}, {"KVD_UI", std::nullopt}, {"KVD_COM_REGISTRY", registry.path().string()}});
    std::optional<std::string> line;
    while ((line = session.ReadLine()) && *line != "ready") {
    }
    ASSERT_TRUE(line) << "the recorder did not start";
    // The recorder has registered once its first frame (the full one its
    // start asks for) has landed in the recording.
    ASSERT_TRUE(WaitForGrowth(folder.Path(), "Screen.kvd", common::RecordingFile::kDataStart));

    // The second client registers and starts: its first frame is full.
    Observer observer(server);
    ASSERT_TRUE(observer.Register());
    observer.Send(0x05);
    const common::Rect whole{0, 0, kWidth, kHeight};
    const auto any = [](const Replay&) { return true; };
    const std::optional<uint32_t> started = observer.ReadUntil(any, &whole);
    ASSERT_TRUE(started);
    // Paused, it still gets every frame, at its frozen time.
    observer.Send(0x04);
    testsupport::XPainter painter(display.DisplayName());
    painter.Fill({100, 100, 300, 200}, 0, 0, 255);  // red
    const std::optional<uint32_t> paused =
        observer.ReadUntil([](const Replay& seen) { return seen.Shows(200, 150, kRed); });
    ASSERT_TRUE(paused);
    EXPECT_EQ(*paused, *started);
    // Resumed with Start, which asks for a full frame again.
    observer.Send(0x05);
    ASSERT_TRUE(observer.ReadUntil(any, &whole));
    painter.Fill({400, 300, 460, 360}, 0, 200, 0);  // green
    painter.Disconnect();
    ASSERT_TRUE(observer.ReadUntil([](const Replay& seen) { return seen.ShowsTheDrawing(); }));

    session.WriteLine("go");
    bool succeeded = false;
    const auto lines = session.Finish(&succeeded);
    ASSERT_TRUE(succeeded) << ::testing::PrintToString(lines);
    ASSERT_TRUE(Contains(lines, "exit 0")) << ::testing::PrintToString(lines);

    // Frame for frame: every record decodes, in time order.
    common::RecordingFile file(folder.Recording().string(), common::RecordingFile::SharedRead);
    ASSERT_TRUE(file.Open()) << ::testing::PrintToString(LogMessages(folder.Path() / "dramsel.log"));
    ASSERT_GE(file.records().size(), 4u);  // the first full frame, the two the observer forced, the drawing
    EXPECT_EQ(file.records().front().rect, whole);
    Replay replay;
    common::tagINDEX record;
    record.data = replay.Buffer().data();
    size_t frames = 0;
    uint32_t lastTime = 0;
    for (bool rewind = true;; rewind = false) {
        const int result = file.NextFrame(record, replay.Buffer().size(), false, rewind);
        if (result == common::RecordingFile::kEnd) break;
        ASSERT_EQ(result, common::RecordingFile::kFrame) << "record " << frames;
        ASSERT_TRUE(replay.Paste(record.rect, replay.Buffer().data(), record.size)) << "record " << frames;
        EXPECT_GE(record.time, lastTime) << "record " << frames;
        lastTime = record.time;
        ++frames;
    }
    EXPECT_EQ(frames, file.records().size());
    EXPECT_TRUE(replay.ShowsTheDrawing());
    EXPECT_TRUE(Near(replay.Pixel(20, 20), kBlack));
    EXPECT_TRUE(LogMessages(folder.Path() / "dramsel.log").empty());

    server.Signal(SIGTERM);
    EXPECT_EQ(server.WaitForExit(20000), 0);
}

// An X server that ends under orvandel ends the session: the server quits
// as on SIGTERM, with every thread joined, instead of exiting on the thread
// that met the broken connection.
TEST(EndToEndX11Test, LosingTheDisplayQuitsTheServer) {
    testsupport::PrivateXServer display(kWidth, kHeight);
    OrvandelProcess server({{"DISPLAY", display.DisplayName()}, {"KVD_UI", std::nullopt}});
    ASSERT_TRUE(server.WaitForOutput("tray: icon")) << ::testing::PrintToString(server.Output());
    display.Kill();
    EXPECT_EQ(server.WaitForExit(20000), 0) << ::testing::PrintToString(server.Output());
    EXPECT_TRUE(server.WaitForOutput("ui: the connection to the X display is lost"));
}

}  // namespace
