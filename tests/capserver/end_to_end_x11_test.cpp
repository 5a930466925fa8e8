// End to end on a private Xvfb: orvandel serves the screen, dramsel records
// it in server mode (steered by the morvell tool), another X client draws
// on the screen. The recording, replayed frame by frame onto a canvas as the
// player does, shows the drawing.
//
// An observing client of orvandel tells when the drawing has been grabbed
// and sent: every client gets the same frames, so the recorder's copies are
// in its stream before its stop, which the server answers only after them.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <string>

#include "common/frame_canvas.h"
#include "common/ijl_jpeg_lib.h"
#include "common/protocol_reader.h"
#include "common/recording_file.h"
#include "tests/capserver/orvandel_process.h"
#include "tests/platform/screen/x_painter.h"
#include "tests/recorder/tray_session.h"
#include "tests/support/private_x_server.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::LogMessages;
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

// Waits until the file in `folder` named `name` is larger than `size`,
// woken by every change in the folder; false when the guard passes first.
bool WaitForGrowth(const std::filesystem::path& folder, const std::string& name, uintmax_t size) {
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ::inotify_add_watch(watch, folder.c_str(), IN_MODIFY | IN_CREATE | IN_CLOSE_WRITE);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool grown = false;
    for (;;) {
        std::error_code error;
        const uintmax_t now = std::filesystem::file_size(folder / name, error);
        if (!error && now > size) {
            grown = true;
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd ready{watch, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
        char events[4096];
        [[maybe_unused]] const ssize_t got = ::read(watch, events, sizeof events);
    }
    ::close(watch);
    return grown;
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
    bool ShowsTheDrawing() const { return Near(Pixel(200, 150), kRed) && Near(Pixel(430, 330), kGreen); }
    std::vector<uint8_t>& Buffer() { return payload_; }

private:
    common::FrameCanvas canvas_;
    common::IJL_JpegLib jpeg_;
    std::vector<uint8_t> payload_;
};

TEST(EndToEndX11Test, RecorderInServerModeRecordsWhatWasDrawn) {
    testsupport::PrivateXServer display(kWidth, kHeight);
    testsupport::TempDir registry;
    const OrvandelProcess::Environment environment = {{"DISPLAY", display.DisplayName()},
                                                      {"KVD_UI", std::nullopt},
                                                      {"KVD_MEDIA_TEST_DEVICES", "sine"},
                                                      {"KVD_COM_REGISTRY", registry.path().string()}};
    OrvandelProcess server(environment);
    ASSERT_TRUE(server.WaitForOutput("tray: icon added")) << ::testing::PrintToString(server.Output());

    // The observer registers and starts like the recorder.
    const int observer = server.Connect();
    ASSERT_GE(observer, 0);
    const timeval guard{20, 0};
    ::setsockopt(observer, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
    const uint8_t registerByte = 0x01, startByte = 0x05;
    ::send(observer, &registerByte, 1, MSG_NOSIGNAL);
    uint8_t ack = 0;
    ASSERT_EQ(::recv(observer, &ack, 1, 0), 1);
    ASSERT_EQ(ack, 0x06);
    ::send(observer, &startByte, 1, MSG_NOSIGNAL);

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

    {
        testsupport::XPainter painter(display.DisplayName());
        painter.Fill({100, 100, 300, 200}, 0, 0, 255);  // red
        painter.Fill({400, 300, 460, 360}, 0, 200, 0);  // green
        painter.Disconnect();
    }
    // Wait until the server has sent the drawing.
    {
        common::SocketStreamSource source(observer);
        common::ProtocolReader reader(source);
        Replay seen;
        while (!seen.ShowsTheDrawing()) {
            common::FrameMessage message;
            ASSERT_EQ(reader.Next(message), common::ProtocolReader::Status::Message);
            if (message.type != common::ServerMessage::ScreenFrame) continue;
            ASSERT_TRUE(seen.Paste(message.record.rect, message.payload.data(), message.payload.size()));
        }
    }
    ::close(observer);

    session.WriteLine("go");
    bool succeeded = false;
    const auto lines = session.Finish(&succeeded);
    ASSERT_TRUE(succeeded) << ::testing::PrintToString(lines);
    ASSERT_TRUE(Contains(lines, "exit 0")) << ::testing::PrintToString(lines);

    common::RecordingFile file(folder.Recording().string(), common::RecordingFile::SharedRead);
    ASSERT_TRUE(file.Open()) << ::testing::PrintToString(LogMessages(folder.Path() / "dramsel.log"));
    ASSERT_GE(file.records().size(), 2u);
    EXPECT_EQ(file.records().front().rect, (common::Rect{0, 0, kWidth, kHeight}));
    Replay replay;
    common::tagINDEX record;
    record.data = replay.Buffer().data();
    int frames = 0;
    for (bool rewind = true;; rewind = false) {
        const int result = file.NextFrame(record, replay.Buffer().size(), false, rewind);
        if (result == common::RecordingFile::kEnd) break;
        if (result != common::RecordingFile::kFrame) continue;
        ASSERT_TRUE(replay.Paste(record.rect, replay.Buffer().data(), record.size));
        ++frames;
    }
    EXPECT_GE(frames, 2);
    EXPECT_TRUE(Near(replay.Pixel(200, 150), kRed));
    EXPECT_TRUE(Near(replay.Pixel(430, 330), kGreen));
    EXPECT_TRUE(Near(replay.Pixel(20, 20), kBlack));

    server.Signal(SIGTERM);
    EXPECT_EQ(server.WaitForExit(20000), 0);
}

// An X server that ends under orvandel ends the session: the server quits
// as on SIGTERM, with every thread joined, instead of exiting on the thread
// that met the broken connection.
TEST(EndToEndX11Test, LosingTheDisplayQuitsTheServer) {
    testsupport::PrivateXServer display(kWidth, kHeight);
    OrvandelProcess server({{"DISPLAY", display.DisplayName()}, {"KVD_UI", std::nullopt}});
    ASSERT_TRUE(server.WaitForOutput("tray: icon added")) << ::testing::PrintToString(server.Output());
    display.Kill();
    EXPECT_EQ(server.WaitForExit(20000), 0) << ::testing::PrintToString(server.Output());
    EXPECT_TRUE(server.WaitForOutput("ui: the connection to the X display is lost"));
}

}  // namespace
